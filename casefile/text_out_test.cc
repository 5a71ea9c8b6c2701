#include "casefile/text_out.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfern {
namespace {

// A case's size is counted before it is written, in a window of 4096
// bytes: pieces that just fit, fill it or pass it are counted whole, and a
// string holds exactly what was appended.
TEST(TextOutTest, CountAndStringAgreeAtTheWindowEdge) {
  for (std::size_t before : {0, 1, 4095, 4096}) {
    for (std::size_t piece : {4095, 4096, 4097}) {
      const std::string first(before, 'a');
      const std::string second(piece, 'b');
      CountingTextOut counting;
      std::string text;
      StringTextOut string(text, 4096);
      for (TextOut* out :
           {static_cast<TextOut*>(&counting), static_cast<TextOut*>(&string)}) {
        out->Append(first);
        out->Append(second);
        out->Append('c');
        out->EndLine();
      }
      string.Finish();
      EXPECT_EQ(counting.count(), before + piece + 2)
          << before << " then " << piece;
      EXPECT_TRUE(text == first + second + "c\n")
          << before << " then " << piece;
    }
  }
}

}  // namespace
}  // namespace quillfern
