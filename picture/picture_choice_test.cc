#include "picture/picture_choice.h"

#include <gtest/gtest.h>

namespace quillfern {
namespace {

// The vector version lies beside the picture, as the drawing driver
// writes it: ".png" of any case becomes ".svg"; any other name gets
// ".svg" added.
TEST(PictureChoiceTest, VectorVersionLiesBesideThePicture) {
  const struct {
    const char* png;
    const char* svg;
  } cases[] = {
      {"/cases/Pedigree plots/Case A - H1.png",
       "/cases/Pedigree plots/Case A - H1.svg"},
      {"C:/Cases/Holt.PNG", "C:/Cases/Holt.svg"},
      {"Holt.png.png", "Holt.png.svg"},
      {"Holt", "Holt.svg"},
      {"a.pn", "a.pn.svg"},
      {".png", ".svg"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VectorPicturePath(c.png), c.svg) << c.png;
}

TEST(PictureChoiceTest, WordsAndLabels) {
  for (const PictureQuality quality : kPictureQualities) {
    EXPECT_EQ(PictureQualityFromWord(PictureQualityWord(quality)), quality);
  }
  EXPECT_EQ(PictureQualityWord(PictureQuality::kVector), "svg");
  EXPECT_EQ(PictureQualityLabel(PictureQuality::kPrint), "Print (300 dpi)");
  EXPECT_EQ(PictureQualityFromWord("Screen"), std::nullopt);
  EXPECT_EQ(PictureQualityFromWord(""), std::nullopt);
  // Every choice draws differently, so each has a fingerprint text of its
  // own.
  EXPECT_NE(PictureChoiceDigestText({PictureQuality::kScreen, true}),
            PictureChoiceDigestText({PictureQuality::kScreen, false}));
  EXPECT_NE(PictureChoiceDigestText({PictureQuality::kPrint, true}),
            PictureChoiceDigestText({PictureQuality::kVector, true}));
}

}  // namespace
}  // namespace quillfern
