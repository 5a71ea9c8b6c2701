#include "casefile/text_encoding.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "casefile/text_encoding_platform.h"

namespace quillfern {

namespace {

// Windows-1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) keep their value as a control character, as Windows itself converts
// them, so that no byte of a name is lost.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// "start" marks the first byte not yet copied, so ASCII runs are appended whole. Byte 0x80 takes
// the first table entry, U+20AC; byte 0xE9 is its own code point, U+00E9, and becomes C3 A9.
void DecodeWindows1252(std::string_view bytes, std::string* out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) continue;
    out->append(bytes, start, i - start);
    AppendUtf8(byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte, *out);
    start = i + 1;
  }
  out->append(bytes, start);
}

// Upper case without blanks, hyphens and underscores: "windows-1252",
// "Windows 1252" and "WINDOWS_1252" are one name.
std::string NormalName(std::string_view name) {
  std::string normal;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    // The cast to unsigned char is needed because toupper() is undefined for negative values other
    // than EOF, which a plain char above 0x7F may be.
    normal += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return normal;
}

bool IsWindows1252Name(std::string_view name) {
  const std::string normal = NormalName(name);
  return normal == "WINDOWS1252" || normal == "CP1252";
}

}  // namespace

std::optional<CaseEncoding> CaseEncoding::Named(std::string_view name) {
  // Asked before the platform, and answered with an empty name, which DecodeCaseText() takes as
  // the sign for the built-in table.
  if (IsWindows1252Name(name)) return CaseEncoding();
  std::string text(name);
  // An empty name has to be refused here, or the result would pass for Windows-1252.
  if (text.empty() || !PlatformKnowsEncoding(text)) return std::nullopt;
  return CaseEncoding(std::move(text));
}


std::optional<std::string_view> DecodeCaseText(std::string_view bytes,
                                               const CaseEncoding& encoding,
                                               std::string* decoded) {
  // All or nothing: a single malformed byte sends the whole text through "encoding", its valid
  // UTF-8 sequences included. When the test passes, the result views the caller's bytes, which
  // must outlive it, and "*decoded" is untouched.
  if (IsValidUtf8(bytes)) return bytes;
  decoded->clear();
  if (encoding.name().empty()) {
    decoded->reserve(bytes.size() + bytes.size() / 8);
    DecodeWindows1252(bytes, decoded);
  } else if (!PlatformDecode(bytes, encoding.name(), decoded)) {
    // The converter may have appended part of the text before it failed.
    decoded->clear();
    return std::nullopt;
  }
  return std::string_view(*decoded);
}


}  // namespace quillfern
