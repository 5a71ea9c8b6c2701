#include "casefile/r_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillfern {
namespace {

struct EscapeCase {
  std::string_view text;  // UTF-8
  const char* escaped;
};

TEST(AppendEscapedForRTest, QuotesAndWritesEveryNonAsciiCharacterAsAnEscape) {
  const EscapeCase cases[] = {
      {"", ""},
      {"AF is the father", "AF is the father"},
      {"Say \"hi\" \\ now", "Say \\\"hi\\\" \\\\ now"},
      // Two-byte characters, one of them before a letter that is a hex
      // digit: R reads at most four digits after "\u".
      {"Bj\xC3\xB8rn", "Bj\\u00f8rn"},
      {"\xC3\x85se \xC3\x98stby", "\\u00c5se \\u00d8stby"},
      {"S\xC3\xA6"
       "be",
       "S\\u00e6be"},
      {"\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87",
       "\\u0141ukasz \\u017b\\u00f3\\u0142\\u0107"},
      // A control character that Windows-1252 text can bring along.
      {"a\xC2\x81"
       "b",
       "a\\u0081b"},
      // Three and four bytes.
      {"\xE2\x82\xAC 5", "\\u20ac 5"},
      {"\xE2\x80\x9CH1\xE2\x80\x9D", "\\u201cH1\\u201d"},
      {"\xF0\x9F\x98\x80!", "\\U{1f600}!"},
      {"\xF4\x8F\xBF\xBF", "\\U{10ffff}"},
      // Each side of every boundary of the escapes: the last ASCII byte
      // stays as it is, and the first code point that needs five hex
      // digits takes the braced form, since R reads "\u10000" as U+1000
      // and a "0".
      {"\x7F", "\x7F"},
      {"\xC2\x80", "\\u0080"},
      {"\xDF\xBF", "\\u07ff"},
      {"\xE0\xA0\x80", "\\u0800"},
      {"\xEF\xBF\xBF", "\\uffff"},
      {"\xF0\x90\x80\x80", "\\U{10000}"},
      {"\xF0\x90\x80\x80"
       "0",
       "\\U{10000}0"},
      // Quoting and escapes side by side.
      {"\"\xC3\xB8\\", "\\\"\\u00f8\\\\"},
      // Bytes that are no UTF-8 still give no byte above 0x7F.
      {"a\xFF"
       "b",
       "a\\ufffdb"},
      {"end \xC3", "end \\ufffd"},
      {"\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},
      // Just past those boundaries: U+FFFF in four bytes (too long) and
      // one above the largest code point; each byte is one replacement.
      {"\xF0\x8F\xBF\xBF", "\\ufffd\\ufffd\\ufffd\\ufffd"},
      {"\xF4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
      {"\xC1\xBF", "\\ufffd\\ufffd"},
      // A carriage return would end the script's line where R reads it;
      // every control character but the tab is an escape, and a NUL, which
      // no R string holds, a replacement.
      {"a\rb\nc\x01\x1f\x1b[31m", "a\\x0db\\x0ac\\x01\\x1f\\x1b[31m"},
      {"a\tb", "a\tb"},
      {std::string_view("a\0b", 3), "a\\ufffdb"},
  };
  for (const EscapeCase& c : cases) {
    std::string out = "x";
    AppendEscapedForR(c.text, out);
    EXPECT_EQ(out, std::string("x") + c.escaped)
        << ::testing::PrintToString(std::string(c.text));
  }
}

TEST(AppendQuotedForRTest, EnclosesTheEscapedText) {
  std::string out;
  AppendQuotedForR("H1: Far er Bj\xC3\xB8rn \"B\"", out);
  EXPECT_EQ(out, "\"H1: Far er Bj\\u00f8rn \\\"B\\\"\"");
}

TEST(PictureFileNameTest, ReplacesSeparatorsAndKeepsOtherCharacters) {
  EXPECT_EQ(PictureFileName("H1: Far/er\\Bj\xC3\xB8rn"),
            "H1- Far-er-Bj\xC3\xB8rn");
  // Control characters too: Windows takes none in a file name.
  EXPECT_EQ(PictureFileName("a\rb\tc\x1b\x7f\x01"), "a-b-c---");
  EXPECT_EQ(WithoutControlCharacters("Case\r 1: x\x7f"), "Case- 1: x-");
}

TEST(PngFileArgumentTest, DoublesEveryPercentSignAndNothingElse) {
  EXPECT_EQ(PngFileArgument("Case A - H1.png"), "Case A - H1.png");
  EXPECT_EQ(PngFileArgument("50% %d %%.png"), "50%% %%d %%%%.png");
}

}  // namespace
}  // namespace quillfern
