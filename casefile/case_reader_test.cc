/*
 * Checks the reader and the two line parsers against small inputs written out in place. The reader
 * tests run several reads in a row on one reader, so an expectation often depends on where the
 * read before it stopped. A reader keeps only a view, which is why byte strings built at run time
 * are held in a named variable that outlives it. Most outputs are std::string, so these calls pass
 * through the copying overloads into the inline view reads.
 */
#include "casefile/case_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace quillfern {
namespace {

TEST(CaseReaderTest, LinesDropTheirLineEndOnly) {
  // The lone CR LF gives the empty third line. The CR in "bare\rcr" stays because no line feed
  // follows it directly, and "last" ends with the bytes.
  const std::string bytes = "first\r\nsecond\n\r\nbare\rcr\nlast";
  CaseReader reader(bytes);
  std::string line;
  for (const char* expected : {"first", "second", "", "bare\rcr", "last"}) {
    ASSERT_TRUE(reader.ReadLine(&line)) << expected;
    EXPECT_EQ(line, expected);
  }
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.AtEnd());
}

TEST(CaseReaderTest, LineNumbersFollowLineFeeds) {
  const std::string bytes = "a\n\n\n  42 rest\nb";
  CaseReader reader(bytes);
  std::string line;
  std::int32_t value = 0;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(reader.line_number(), 2);
  ASSERT_TRUE(reader.ReadNumberLine(&value));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(reader.line_number(), 5);
}

// A read that skips blank lines and then fails names the line it looked
// at, where the problem is, not the line it started on.
TEST(CaseReaderTest, FailedReadsNameTheLineAfterTheBlankLines) {
  for (const char* value : {"x", "-", "2147483648", "-2147483649"}) {
    const std::string bytes = std::string("a\n\n\r\n \t\n") + value + "\nb";
    CaseReader reader(bytes);
    std::string line;
    std::int32_t number = 0;
    ASSERT_TRUE(reader.ReadLine(&line));
    EXPECT_FALSE(reader.ReadNumberLine(&number)) << value;
    EXPECT_EQ(reader.read_line_number(), 5) << value;
  }
  // A word found after blank lines is on its own line too.
  CaseReader reader("\n\nName:\n");
  std::string word;
  ASSERT_TRUE(reader.ReadWord(&word));
  EXPECT_EQ(reader.read_line_number(), 3);
}

TEST(CaseReaderTest, NumberReads) {
  struct Case {
    std::string_view bytes;
    bool ok;
    std::int32_t value;
  };
  // The pairs around 2147483647 and -2147483648 mark both ends of the range. The twenty-digit
  // number fails as soon as its magnitude passes 2^31, long before 64 bits could wrap. "3.75"
  // succeeds with 3 because reading stops at the first byte that is no digit.
  const Case cases[] = {
      {"42", true, 42},
      {"  \t\r\n\v\f-7 (label)", true, -7},
      {"+5", true, 5},
      {"0012", true, 12},
      {"3.75", true, 3},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"abc", false, 0},
      {"-", false, 0},
      {"+ 1", false, 0},
      {"", false, 0},
      {"   \n\n", false, 0},
      {std::string_view("\0"
                        "1",
                        2),
       false, 0},  // NUL is no white space
      {"\x1a"
       "1",
       false, 0},  // nor is Ctrl-Z
  };
  for (const Case& c : cases) {
    CaseReader reader(c.bytes);
    std::int32_t value = 0;
    EXPECT_EQ(reader.ReadNumber(&value), c.ok) << '"' << c.bytes << '"';
    // A failed read does not set the value, so only its result is checked.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.bytes;
    }
  }
}

TEST(CaseReaderTest, ValueLinesIgnoreTheirRestAndNeverFailOnIt) {
  // The first read skips two empty lines and drops everything after 12, the second drops " kit",
  // and the 5 ends with the bytes, so nothing is left for the last read.
  const std::string bytes = "\n\n 12 (Peak heights) 7\nIdentifiler kit\n5";
  CaseReader reader(bytes);
  std::int32_t number = 0;
  std::string word;
  ASSERT_TRUE(reader.ReadNumberLine(&number));
  EXPECT_EQ(number, 12);
  ASSERT_TRUE(reader.ReadWordLine(&word));
  EXPECT_EQ(word, "Identifiler");
  ASSERT_TRUE(reader.ReadNumberLine(&number));  // no final line feed
  EXPECT_EQ(number, 5);
  EXPECT_FALSE(reader.ReadWordLine(&word));
}

// Skipping a word line passes over what a word read would: white space and
// empty lines before the word, then the rest of the word's line.
TEST(CaseReaderTest, SkippedWordLinesEndWhereWordLinesEnd) {
  const std::string bytes = "Marker: vWA\n\n \t\r\nAllele: 15\r\n  x\n12";
  CaseReader reader(bytes);
  std::int32_t number = 0;
  ASSERT_TRUE(reader.SkipWordLine());
  EXPECT_EQ(reader.line_number(), 2);
  ASSERT_TRUE(reader.SkipWordLine());
  EXPECT_EQ(reader.read_line_number(), 4);
  EXPECT_EQ(reader.line_number(), 5);
  ASSERT_TRUE(reader.SkipWordLine());
  ASSERT_TRUE(reader.ReadNumberLine(&number));
  EXPECT_EQ(number, 12);
  EXPECT_FALSE(reader.SkipWordLine());

  // White space alone holds no word to skip, so this fails just as a word read would.
  CaseReader blanksOnly("  \n\t");
  EXPECT_FALSE(blanksOnly.SkipWordLine());
}

TEST(CaseReaderTest, WordLeavesTheFollowingBlankUnread) {
  const std::string bytes = "Name: Hansen family\n";
  CaseReader reader(bytes);
  std::string word;
  std::string rest;
  ASSERT_TRUE(reader.ReadWord(&word));
  ASSERT_TRUE(reader.ReadLine(&rest));
  EXPECT_EQ(word, "Name:");
  EXPECT_EQ(rest, " Hansen family");
}

TEST(CaseReaderTest, EnclosedText) {
  struct Case {
    const char* line;
    bool ok;
    const char* text;
  };
  // Only the outermost bytes go, so inner quotes survive. One byte of any kind succeeds with an
  // empty text, while an empty line fails.
  const Case cases[] = {
      {"\"Mother\"", true, "Mother"},
      {"\"\"", true, ""},
      {"x", true, ""},
      {"\"say \"hi\"\"", true, "say \"hi\""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.line;
    EXPECT_EQ(TakeEnclosedText(&text), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(text, c.text) << c.line;
    }
  }
}

TEST(ParseVersionNumberTest, TakesTheLongestDecimalBeginning) {
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* line;
    double value;
  };
  // Digits must come before anything else counts, so "inf" and "nan" give -1, and "0x10" stops at
  // the x with 0. An incomplete exponent, as in "3e+", is left out and the 3 stands.
  const Case cases[] = {
      {"3.0.2 (DVI)", 3.0},
      {"3.0(DVI)", 3.0},
      {"  2.5", 2.5},
      {"1.97", 1.97},
      {"0", 0},
      {".0", 0},
      {"-0", 0},
      {"+3", 3},
      {".5x", 0.5},
      {"7.", 7},
      {"3e2", 300},
      {"3e", 3},
      {"3e+", 3},
      {"3E-1", 0.3},
      {"1e999", kInf},
      {"-1e999", -kInf},
      {"0e999", 0},
      {"(DVI)", -1},
      {"", -1},
      {".", -1},
      {"-.", -1},
      {"0x10", 0},
      {"inf", -1},
      {"nan", -1},
  };
  for (const Case& c : cases) {
    // The comparison is exact; "-0" passes because negative zero equals zero.
    EXPECT_EQ(ParseVersionNumber(c.line), c.value) << c.line;
  }
  // A tiny number is not zero: it stays below 3 and takes the older layout.
  const double tiny = ParseVersionNumber("1e-999");
  EXPECT_GT(tiny, 0);
  EXPECT_LT(tiny, 3.0);
}

}  // namespace
}  // namespace quillfern
