#include "dialog/progress_text.h"

#include <gtest/gtest.h>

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
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProgressCountText(row.done, row.expected, row.secondsLeft),
              row.text);
  }
}

}  // namespace
}  // namespace quillfern
