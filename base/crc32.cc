#include "base/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace quillfern {

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  uLong value = crc;
  // zlib takes lengths of its own type, which may be narrower than a view.
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    value = crc32(value, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace quillfern
