#include "base/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfern {
namespace {

TEST(Crc32Test, KnownValuesAndPieces) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xcbf43926u);  // the standard check value
  // IEND's chunk CRC, as every PNG ends.
  EXPECT_EQ(Crc32("IEND"), 0xae426082u);
  const std::string text = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(Crc32(text), 0x414fa339u);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    EXPECT_EQ(Crc32(text.substr(cut), Crc32(text.substr(0, cut))), 0x414fa339u)
        << cut;
  }
}

}  // namespace
}  // namespace quillfern
