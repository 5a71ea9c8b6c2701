#include <gtest/gtest.h>

#include <string>

#include "picture/picture_font.h"

namespace quillfern {
namespace {

// The fontconfig file offers the font's faces alone, whatever family is
// asked for, with its own cache; names are written as XML text.
TEST(PictureFontTest, TheFontconfigFileOffersTheFontAlone) {
  const PictureFont font{
      "A & B Sans", "/fonts/a&b/AB.ttf", {"/fonts/a&b/AB-Bold.ttf"}, "tests"};
  const std::string config = PictureFontConfig(font, "/tmp/run <1>/cache");
  ASSERT_FALSE(config.empty());
  for (const char* part :
       {"<dir>/fonts/a&amp;b</dir>",
        "<cachedir>/tmp/run &lt;1&gt;/cache</cachedir>",
        "<acceptfont>\n      <glob>/fonts/a&amp;b/AB.ttf</glob>\n"
        "      <glob>/fonts/a&amp;b/AB-Bold.ttf</glob>\n    </acceptfont>",
        "<rejectfont><glob>*</glob></rejectfont>",
        "<edit name=\"family\" mode=\"assign\" binding=\"strong\">"
        "<string>A &amp; B Sans</string></edit>"}) {
    EXPECT_NE(config.find(part), std::string::npos) << part << "\n" << config;
  }
  // Nothing of the machine's or the user's configuration is included.
  EXPECT_EQ(config.find("<include"), std::string::npos);
}

}  // namespace
}  // namespace quillfern
