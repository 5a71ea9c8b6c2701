#include "base/random_name.h"

#include <random>

namespace quillfern {

std::uint64_t RandomNumber() {
  std::random_device source;
  return (std::uint64_t{source()} << 32) | source();
}

std::string RandomHexDigits(int count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  std::uint64_t bits = 0;
  for (int i = 0; i < count; ++i, bits >>= 4) {
    if (i % 16 == 0) bits = RandomNumber();
    digits += kDigits[bits & 0xf];
  }
  return digits;
}

}  // namespace quillfern
