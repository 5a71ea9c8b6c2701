// CRC-32 as PNG chunks carry it (zlib's own, which is many times faster
// than a byte-wise table).
#ifndef QUILLFERN_BASE_CRC32_H_
#define QUILLFERN_BASE_CRC32_H_

#include <cstdint>
#include <string_view>

namespace quillfern {

// The CRC-32 of "bytes" following bytes whose CRC-32 was "crc" (0 for
// none): Crc32(b, Crc32(a)) is the CRC-32 of a and b together.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace quillfern

#endif  // QUILLFERN_BASE_CRC32_H_
