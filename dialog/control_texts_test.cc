#include "dialog/control_texts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quillfern {
namespace {

// Alt with a letter must reach one control: every text has a letter and
// no two share one.
TEST(ControlTextsTest, EveryControlHasALetterOfItsOwn) {
  std::map<char, std::string_view> taken;
  for (const std::string_view text : kMainDialogTexts) {
    const char letter = MnemonicOf(text);
    EXPECT_NE(letter, 0) << text;
    const auto [at, added] = taken.emplace(letter, text);
    EXPECT_TRUE(added) << text << " and " << at->second << " share '" << letter
                       << "'";
  }
  EXPECT_EQ(MnemonicOf(kAboutEntryText), 'a');
}

TEST(ControlTextsTest, MnemonicOfFindsTheMarkedLetter) {
  EXPECT_EQ(MnemonicOf("C&lose"), 'l');
  EXPECT_EQ(MnemonicOf("&Folder"), 'f');
  EXPECT_EQ(MnemonicOf("Tom && &Jerry"), 'j');
  EXPECT_EQ(MnemonicOf("none"), 0);
  EXPECT_EQ(MnemonicOf("end&"), 0);
}

}  // namespace
}  // namespace quillfern
