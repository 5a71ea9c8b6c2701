#include "base/random_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillfern {
namespace {

TEST(RandomNameTest, DigitsAreHexAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string name = RandomHexDigits(32);
    ASSERT_EQ(name.size(), 32u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos)
        << name;
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  // Every digit of a long name is random, not only the first sixteen.
  std::set<char> tail;
  for (int i = 0; i < 200; ++i) tail.insert(RandomHexDigits(40)[39]);
  EXPECT_GT(tail.size(), 8u);
  EXPECT_EQ(RandomHexDigits(0), "");
}

}  // namespace
}  // namespace quillfern
