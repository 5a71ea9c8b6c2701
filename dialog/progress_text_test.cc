#include "dialog/progress_text.h"

#include <gtest/gtest.h>

#include "casefile/text_encoding.h"

namespace quillfern {
namespace {

TEST(ProgressCountTextTest, SaysHowLongIsLeftOnceItIsKnown) {
  const struct {
    int done, expected, secondsLeft;
    const char* text;
  } rows[] = {
      {0, 5, -1, "0 of 5 pictures drawn"},
      {340, 870, 60, "340 of 870 pictures drawn, about 1 min left"},
      {869, 870, 3, "869 of 870 pictures drawn, a few seconds left"},
      // The last picture done: R only closes, and the estimate goes.
      {870, 870, 3, "870 of 870 pictures drawn"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProgressCountText(row.done, row.expected, row.secondsLeft),
              row.text);
  }
}

// From the first report on, the count is of the pictures to draw, and
// those left alone are named beside it.
TEST(ProgressCountTextTest, SaysFromTheStartWhatIsToBeDrawn) {
  const struct {
    DrawProgress progress;
    const char* count;
    const char* picture;
  } rows[] = {
      {{0, 189, "", -1, -1, "", 267}, "189 to draw, 267 unchanged",
       "Starting R..."},
      {{0, 189, "a.png", 4, -1, "A.kvr", 267}, "189 to draw, 267 unchanged",
       "a.png"},
      {{3, 189, "b.png", 5, 600, "A.kvr", 267},
       "3 of 189 pictures drawn, 267 unchanged, about 10 min left", "b.png"},
      {{3, 189, "", 5, -1, "", 267}, "3 of 189 pictures drawn, 267 unchanged",
       ""},
      {{189, 189, "", 188, 4, "B.kvr", 267},
       "189 of 189 pictures drawn, 267 unchanged", ""},
      {{0, 12, "", -1, -1, "", 0}, "12 to draw", "Starting R..."},
      {{0, 0, "", -1, -1, "", 57}, "0 to draw, 57 unchanged", "Starting R..."},
      // A drawer that does not know what was current.
      {{0, 5, "", -1, -1, "", -1}, "0 of 5 pictures drawn", "Starting R..."},
      {{2, 5, "c.png", -1, -1, "", -1}, "2 of 5 pictures drawn", "c.png"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProgressCountText(row.progress), row.count) << row.count;
    EXPECT_EQ(ProgressPictureText(row.progress), row.picture) << row.count;
  }
  EXPECT_EQ(ProgressStartText(456), "Finding which of 456 pictures need "
                                    "drawing...");
}

// A measure that counts characters as the user sees them: a text fits
// when it has at most "width" of them.
FitsText AtMost(std::size_t width) {
  return [width](std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
      char32_t ignored;
      const std::size_t length = DecodeUtf8Sequence(text.substr(i), &ignored);
      i += length == 0 ? 1 : length;
    }
    return characters <= width;
  };
}

TEST(ElideMiddleTest, KeepsBothEndsAndCutsBetweenCharacters) {
  const struct {
    const char* text;
    std::size_t width;
    const char* elided;
  } rows[] = {
      {"Reference family 1.png", 40, "Reference family 1.png"},
      {"Reference family 1.png", 22, "Reference family 1.png"},
      {"Reference family 1.png", 11, "Refer\xe2\x80\xa6" "1.png"},
      {"abcdefgh", 4, "ab\xe2\x80\xa6h"},
      {"abcdefgh", 1, "\xe2\x80\xa6"},
      // Nothing fits: the ellipsis alone.
      {"abcdefgh", 0, "\xe2\x80\xa6"},
      // Letters of two, three and four bytes are kept or dropped whole.
      {"Saker \xc3\x98/\xc5\x81\xc3\xb3""d\xc5\xba 2024.kvr", 10,
       "Saker\xe2\x80\xa6" ".kvr"},
      {"Saker \xc3\x98/\xc5\x81\xc3\xb3""d\xc5\xba 2024.kvr", 15,
       "Saker \xc3\x98\xe2\x80\xa6" "024.kvr"},
      {"\xc3\x98\xc3\x98\xc3\x98\xc3\x98\xc3\x98\xc3\x98", 4,
       "\xc3\x98\xc3\x98\xe2\x80\xa6\xc3\x98"},
      {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
       4, "\xe2\x82\xac\xe2\x82\xac\xe2\x80\xa6\xf0\x9f\x98\x80"},
      // A byte that starts no character counts as one, and is not split
      // from nothing.
      {"ab\xff\xfe" "cdef", 6, "ab\xff\xe2\x80\xa6" "ef"},
  };
  for (const auto& row : rows) {
    const std::string elided = ElideMiddle(row.text, AtMost(row.width));
    EXPECT_EQ(elided, row.elided) << row.text << " in " << row.width;
  }
}

TEST(WrapTextTest, BreaksAtBlanksAndShortensWhatCannotBreak) {
  const struct {
    const char* text;
    std::size_t width;
    const char* wrapped;
  } rows[] = {
      {"2 of 2 files converted.", 40, "2 of 2 files converted."},
      {"2 of 2 files converted. Script saved to /a/Rcommands.R", 24,
       "2 of 2 files converted.\nScript saved to\n/a/Rcommands.R"},
      // A path longer than a line keeps its start and its script's name.
      {"Script saved to /home/ann/Saker/2024/Rcommands.R", 16,
       "Script saved to\n/home/an\xe2\x80\xa6" "mands.R"},
      // The text's own line breaks stay.
      {"Done.\nThe report could not be written: no space", 30,
       "Done.\nThe report could not be\nwritten: no space"},
      {"", 10, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WrapText(row.text, AtMost(row.width)), row.wrapped) << row.text;
  }
}

}  // namespace
}  // namespace quillfern
