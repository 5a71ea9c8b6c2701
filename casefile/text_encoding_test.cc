#include "casefile/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillfern {
namespace {

struct DecodeCase {
  std::string_view bytes;
  std::string_view text;  // UTF-8
};

std::string Decoded(std::string_view bytes, const CaseEncoding& encoding) {
  std::string scratch;
  const std::optional<std::string_view> text =
      DecodeCaseText(bytes, encoding, &scratch);
  return text ? std::string(*text) : std::string("<failed>");
}

TEST(DecodeCaseTextTest, ValidUtf8IsTakenAsItIsWithoutACopy) {
  const DecodeCase cases[] = {
      {"", ""},
      {"#Output\r\n\"AF\"\n", "#Output\r\n\"AF\"\n"},
      {"Bj\xC3\xB8rn", "Bj\xC3\xB8rn"},
      {"\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87",
       "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
       "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
  };
  for (const DecodeCase& c : cases) {
    std::string scratch;
    const std::optional<std::string_view> text =
        DecodeCaseText(c.bytes, CaseEncoding(), &scratch);
    ASSERT_TRUE(text) << c.bytes;
    EXPECT_EQ(*text, c.text) << c.bytes;
    EXPECT_EQ(text->data(), c.bytes.data()) << c.bytes;
  }
}

TEST(DecodeCaseTextTest, AnythingElseIsReadAsWindows1252) {
  const DecodeCase cases[] = {
      {"\xC5se \xD8stby", "\xC3\x85se \xC3\x98stby"},
      {"H1: Far er Bj\xF8rn", "H1: Far er Bj\xC3\xB8rn"},
      {"S\xE6ther\r\n", "S\xC3\xA6ther\r\n"},
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
      // Below the table the bytes are ASCII, 0x7F included.
      {"\x7F\xFF", "\x7F\xC3\xBF"},
      // 0x80 to 0x9F, the five undefined bytes (0x81, 0x8D, 0x8F, 0x90,
      // 0x9D) kept as the control characters of the same value.
      {"\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
       "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
       "\xE2\x82\xAC\xC2\x81\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6"
       "\xE2\x80\xA0\xE2\x80\xA1\xCB\x86\xE2\x80\xB0\xC5\xA0\xE2\x80\xB9"
       "\xC5\x92\xC2\x8D\xC5\xBD\xC2\x8F\xC2\x90\xE2\x80\x98\xE2\x80\x99"
       "\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2\xE2\x80\x93\xE2\x80\x94"
       "\xCB\x9C\xE2\x84\xA2\xC5\xA1\xE2\x80\xBA\xC5\x93\xC2\x9D\xC5\xBE"
       "\xC5\xB8"},
      // One byte that is no UTF-8 decides for the whole text, UTF-8
      // look-alikes included.
      {"\xC3\xB8 \xF8", "\xC3\x83\xC2\xB8 \xC3\xB8"},
      // Overlong forms, surrogates and cut-off sequences are no UTF-8.
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"end\xE2\x82", "end\xC3\xA2\xE2\x80\x9A"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Decoded(c.bytes, CaseEncoding()), c.text) << c.bytes;
  }
}

TEST(DecodeCaseTextTest, AnEncodingNamedByHand) {
  struct NamedCase {
    const char* name;
    std::string_view bytes;
    std::string_view text;
  };
  const NamedCase cases[] = {
      {"ISO-8859-2", "\xA3ukasz \xAF\xF3\xB3\xE6",
       "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"},
      {"cp1250", "\xA3ukasz \xAF\xF3\xB3\xE6",
       "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"},
      {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      // Valid UTF-8 stays UTF-8 whatever is named.
      {"ISO-8859-2", "\xC5\x81ukasz", "\xC5\x81ukasz"},
      // The names of Windows-1252 read as the automatic choice does,
      // undefined bytes included.
      {"Windows-1252", "Bj\xF8rn\x81", "Bj\xC3\xB8rn\xC2\x81"},
      {"cp1252", "\x80", "\xE2\x82\xAC"},
      // A sequence the named encoding does not define.
      {"UTF-8",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const NamedCase& c : cases) {
    const std::optional<CaseEncoding> encoding = CaseEncoding::Named(c.name);
    ASSERT_TRUE(encoding) << c.name;
    EXPECT_EQ(Decoded(c.bytes, *encoding), c.text) << c.name;
  }
}

TEST(CaseEncodingTest, UnknownNamesAreRefused) {
  for (const char* name : {"", "no-such-encoding", "CP", "ISO-8859-99"})
    EXPECT_FALSE(CaseEncoding::Named(name)) << name;
}

TEST(IsValidUtf8Test, ShortestFormsOfScalarValuesOnly) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      // Each side of every length and of the surrogates.
      {"\x7F", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},
      {"\xEE\x80\x80", true},
      {"\xDF\xC0", false},
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},
      {"\xED\xBF\xBF", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xC3", false},
      {"\xC3 ", false},
      // Longer texts, with the sequence inside, across or after a run of
      // eight ASCII bytes.
      {"0123456789\xC3\xB8" "abcdefgh", true},
      {"abcdefg\xC3\xB8" "0123456789", true},
      {"0123456789abcdef\xF0\x9F\x98\x80", true},
      {"0123456789abcdef\xC3", false},
      {"abcdefg\xB8" "0123456789", false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(IsValidUtf8(text), valid) << text;
}

TEST(Utf16Test, NamesRoundTripExactly) {
  const std::pair<std::u16string_view, std::string_view> cases[] = {
      {u"Saker \u00d8", "Saker \xC3\x98"},
      {u"\u0141ukasz.kvr", "\xC5\x81ukasz.kvr"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      // The last character of one unit, the first and the last of two.
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      // A lone surrogate, which Windows allows in a name.
      {u"a\xD800"
       "b",
       "a\xED\xA0\x80"
       "b"},
      {u"\xDC00", "\xED\xB0\x80"},
  };
  for (const auto& [wide, utf8] : cases) {
    EXPECT_EQ(Utf8FromUtf16(wide), utf8) << utf8;
    EXPECT_EQ(Utf16FromUtf8(utf8), wide) << utf8;
  }
  EXPECT_EQ(Utf16FromUtf8("a\xFF"), u"a\uFFFD");
}

}  // namespace
}  // namespace quillfern
