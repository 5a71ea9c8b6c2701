/*
 * Brings case text into UTF-8 and converts between UTF-8 and UTF-16. DecodeCaseText() first tests
 * the bytes as UTF-8 and turns to the built-in Windows-1252 table or the platform's converter only
 * when that fails. DecodeUtf8Sequence() decides what is well-formed for both the test and the
 * UTF-16 conversion, and AppendUtf8() does the encoding for the table and for UTF-16 input. No
 * state is kept between calls.
 */
#include "casefile/text_encoding.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "casefile/text_encoding_platform.h"

namespace quillfern {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

// A continuation byte: 10xxxxxx.
bool IsTrail(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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

// On 0 "*codePoint" is left unwritten, so callers must look at the length first.
std::size_t DecodeUtf8Sequence(std::string_view text, char32_t* codePoint) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  std::size_t length;
  char32_t value;
  char32_t least;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 up only values above
  // U+10FFFF; like a continuation byte in first place, they end in the return of 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to "length" bytes.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsTrail(byte)) return 0;
    // Each continuation byte adds six bits: C3 B8 gives 0x03 shifted to 0xC0, then 0x38, together
    // U+00F8.
    value = (value << 6) | (byte & 0x3F);
  }
  // "least" catches overlong forms that the lead does not show: E0 9F BF comes to 0x7FF, below
  // 0x800. F4 90 80 80 comes to 0x110000 and fails the upper limit.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *codePoint = value;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of ASCII, the bulk of every case file, are passed over 32 bytes
    // at a time, then eight.
    std::uint64_t block;
    if (text.size() - i >= 4 * sizeof block) {
      std::uint64_t blocks[4];
      // Copied with memcpy because the text may start at any address. The mask tests the top bit
      // of every byte, so byte order does not matter.
      std::memcpy(blocks, text.data() + i, sizeof blocks);
      if (((blocks[0] | blocks[1] | blocks[2] | blocks[3]) &
           0x8080808080808080u) == 0) {
        i += sizeof blocks;
        continue;
      }
    }
    if (text.size() - i >= sizeof block) {
      std::memcpy(&block, text.data() + i, sizeof block);
      if ((block & 0x8080808080808080u) == 0) {
        i += sizeof block;
        continue;
      }
    }
    // Reached when a block holds a non-ASCII byte or too little text is left. It advances by one
    // character, after which the blocks are tried again.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t ignored;
    const std::size_t length = DecodeUtf8Sequence(text.substr(i), &ignored);
    if (length == 0) return false;
    i += length;
  }
  return true;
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

// Surrogates are not refused, and Utf8FromUtf16() relies on that. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // A lone surrogate takes the three-byte form too (see the header).
    AppendUtf8(unit, out);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t codePoint;
    std::size_t length = DecodeUtf8Sequence(text.substr(i), &codePoint);
    if (length == 0) {
      // The three-byte form of a lone surrogate, as Utf8FromUtf16 makes it.
      const auto lead = static_cast<unsigned char>(text[i]);
      // DecodeUtf8Sequence() refuses surrogates, so they are picked out here; a second byte from
      // 0xA0 up is what puts the value at 0xD800 or above.
      if (lead == 0xED && text.size() - i >= 3 &&
          static_cast<unsigned char>(text[i + 1]) >= 0xA0 &&
          IsTrail(static_cast<unsigned char>(text[i + 1])) &&
          IsTrail(static_cast<unsigned char>(text[i + 2]))) {
        // ED A0 80 gives 0xD000 | 0x800, the lone surrogate 0xD800.
        codePoint = 0xD000 |
                    ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                    (static_cast<unsigned char>(text[i + 2]) & 0x3F);
        length = 3;
      } else {
        codePoint = kReplacement;
        // Moving on by a single byte keeps the loop going forward and lets a good character right
        // after the bad byte still be read.
        length = 1;
      }
    }
    if (codePoint >= 0x10000) {
      // The reverse of the pairing above: U+1F600 leaves 0xF600, whose upper ten bits 0x3D give
      // D83D and lower ten 0x200 give DE00.
      codePoint -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      out += static_cast<char16_t>(codePoint);
    }
    i += length;
  }
  return out;
}

}  // namespace quillfern
