#include "base/hex.h"

namespace quillfern {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppendHex(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + 2 * bytes.size());
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xf];
  }
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  AppendHex(bytes, hex);
  return hex;
}

std::optional<std::string> Unhex(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = DigitValue(digits[i]);
    const int low = DigitValue(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::string HexField(std::string_view bytes) {
  std::string field = "x";
  AppendHex(bytes, field);
  return field;
}

std::optional<std::string> FromHexField(std::string_view field) {
  if (!field.starts_with('x')) return std::nullopt;
  return Unhex(field.substr(1));
}

}  // namespace quillfern
