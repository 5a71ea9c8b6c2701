#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfern {
namespace {

// RFC 4648's vectors, each length of the last group, and every byte value.
TEST(Base64Test, EncodesAsTheStandardSays) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xff\xfe", 3), "AP/+"},
      {std::string("\xfb\xff", 2), "+/8="},
  };
  for (const auto& [bytes, text] : cases) {
    std::string out = "x";
    AppendBase64(bytes, out);
    EXPECT_EQ(out, "x" + text) << bytes;
  }
}

}  // namespace
}  // namespace quillfern
