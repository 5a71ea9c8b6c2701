// PNG bytes made by hand for the tests of the picture checks: chunks with
// their right CRCs, to be put together or damaged as a test needs.
#ifndef QUILLFERN_PICTURE_PNG_FOR_TESTS_H_
#define QUILLFERN_PICTURE_PNG_FOR_TESTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/crc32.h"

namespace quillfern::testing {

inline std::uint32_t Crc(std::string_view bytes) { return Crc32(bytes); }

inline std::string BigEndian(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes += static_cast<char>((value >> shift) & 0xff);
  return bytes;
}

// A chunk with its right CRC.
inline std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian(Crc(type + data));
}

inline const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

}  // namespace quillfern::testing

#endif  // QUILLFERN_PICTURE_PNG_FOR_TESTS_H_
