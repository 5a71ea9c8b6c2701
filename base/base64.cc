#include "base/base64.h"

#include <cstddef>

namespace quillfern {

void AppendBase64(std::string_view bytes, std::string& out) {
  constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Written into place: appending a character at a time checks the
  // string's room for each, four times the work of the encoding itself.
  const std::size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* to = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    *to++ = kDigits[group >> 18];
    *to++ = kDigits[(group >> 12) & 63];
    *to++ = kDigits[(group >> 6) & 63];
    *to++ = kDigits[group & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
  if (left == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
  *to++ = kDigits[group >> 18];
  *to++ = kDigits[(group >> 12) & 63];
  *to++ = left == 2 ? kDigits[(group >> 6) & 63] : '=';
  *to = '=';
}

}  // namespace quillfern
