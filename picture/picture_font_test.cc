#include "picture/picture_font.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/test_folder.h"
#include "picture/drawn_picture.h"

namespace quillfern {
namespace {

// The font's text names the family and its file's digest, and says when
// the file cannot be read; a picture drawn with another font file has
// another fingerprint, so that it is drawn again.
TEST(PictureFontTest, TheFontFileIsPartOfEveryFingerprint) {
  TestFolder folder;
  PictureFont font{
      "Some Sans", (folder.path() / "SomeSans.ttf").string(), {}, "tests"};
  EXPECT_EQ(PictureFontText(font), "Some Sans, SomeSans.ttf missing");
  folder.Write("SomeSans.ttf", "abc");
  const std::string abc = PictureFontText(font);
  EXPECT_EQ(abc,
            "Some Sans, SomeSans.ttf SHA-256 "
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  folder.Write("SomeSans.ttf", "abd");
  const std::string abd = PictureFontText(font);

  const PictureChoice choice{PictureQuality::kScreen, true};
  const auto fingerprint = [&](const std::string& fontText) {
    return PictureRecipe("Kestrova 1.0", "framing", choice, fontText)
        .Fingerprint("drawing", "Case A - H1.png");
  };
  EXPECT_EQ(fingerprint(abc), fingerprint(abc));
  EXPECT_NE(fingerprint(abc), fingerprint(abd));
  EXPECT_NE(fingerprint(abc), fingerprint(""));
}

}  // namespace
}  // namespace quillfern
