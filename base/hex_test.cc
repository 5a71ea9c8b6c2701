#include "base/hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillfern {
namespace {

TEST(HexTest, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string hex = Hex(all);
  EXPECT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(504), "fcfdfeff");
  EXPECT_EQ(Unhex(hex), all);
  EXPECT_EQ(FromHexField(HexField(all)), all);
  EXPECT_EQ(HexField(""), "x");
  EXPECT_EQ(FromHexField("x"), "");
}

TEST(HexTest, RefusesWhatIsNotPairsOfDigits) {
  const struct {
    const char* digits;
    std::optional<std::string> bytes;
  } cases[] = {
      {"4162", "Ab"},
      {"4A4b", "JK"},  // either case
      {"", ""},
      {"416", std::nullopt},     // an odd number of digits
      {"41zz42", std::nullopt},  // a bad digit refuses the whole text
      {"41 2", std::nullopt},
      {"x4162", std::nullopt},  // a field's mark is no digit
      {"-1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Unhex(c.digits), c.bytes) << c.digits;
  EXPECT_EQ(FromHexField("4162"), std::nullopt);  // no mark
  EXPECT_EQ(FromHexField(""), std::nullopt);
  EXPECT_EQ(FromHexField("x41g0"), std::nullopt);
}

}  // namespace
}  // namespace quillfern
