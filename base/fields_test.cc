#include "base/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillfern {
namespace {

TEST(FieldsTest, PiecesBetweenSeparatorsEmptyOnesNone) {
  using Fields = std::vector<std::string_view>;
  const struct {
    std::string_view text;
    char separator;
    Fields fields;
  } cases[] = {
      {"start xab x0102", ' ', {"start", "xab", "x0102"}},
      {"  two  blanks  ", ' ', {"two", "blanks"}},
      {"", ' ', {}},
      {"   ", ' ', {}},
      {"one", ' ', {"one"}},
      {"rw,cpu,,cpuacct,", ',', {"rw", "cpu", "cpuacct"}},
      {"a b\nc\n\nd", '\n', {"a b", "c", "d"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitFields(c.text, c.separator), c.fields) << c.text;

  std::vector<std::string> first;
  ForEachField("a b c d", ' ', 2,
               [&first](std::string_view f) { first.emplace_back(f); });
  EXPECT_EQ(first, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace quillfern
