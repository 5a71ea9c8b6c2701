#include <windows.h>

#include <cctype>
#include <charconv>
#include <climits>

#include "casefile/text_encoding.h"
#include "casefile/text_encoding_platform.h"

namespace quillfern {

namespace {

struct KnownName {
  const char* name;
  UINT codePage;
};

// Common names of code pages that carry no number of their own. Names are
// compared upper case, without blanks, hyphens and underscores.
constexpr KnownName kKnownNames[] = {
    {"UTF8", 65001},   {"LATIN1", 28591},    {"LATIN2", 28592},
    {"LATIN9", 28605}, {"KOI8R", 20866},     {"KOI8U", 21866},
    {"SHIFTJIS", 932}, {"SJIS", 932},        {"GBK", 936},
    {"GB2312", 936},   {"BIG5", 950},        {"EUCKR", 949},
    {"EUCJP", 20932},  {"MACINTOSH", 10000}, {"MACROMAN", 10000},
};

std::string NormalName(const std::string& name) {
  std::string normal;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    normal += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return normal;
}

bool ParseNumber(std::string_view text, UINT* number) {
  if (text.empty()) return false;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), *number);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The code page that "name" stands for: a number, "CP" or "windows-" or
// "IBM" and a number, "ISO-8859-" and a part, or a common name. 0 when it is
// none of these or the system has no such code page.
UINT CodePageOf(const std::string& name) {
  const std::string normal = NormalName(name);
  const std::string_view text = normal;
  UINT number = 0;
  bool found = ParseNumber(text, &number);
  for (std::string_view prefix : {"CP", "WINDOWS", "IBM", "MS"}) {
    if (!found && text.starts_with(prefix))
      found = ParseNumber(text.substr(prefix.size()), &number);
  }
  if (!found && text.starts_with("ISO8859")) {
    UINT part = 0;
    if (ParseNumber(text.substr(7), &part)) {
      found = (part >= 1 && part <= 9) || part == 13 || part == 15;
      number = part == 13 ? 28603 : part == 15 ? 28605 : 28590 + part;
    }
  }
  for (const KnownName& known : kKnownNames) {
    if (!found && text == known.name) {
      number = known.codePage;
      found = true;
    }
  }
  // UTF-16 and UTF-32 are no code pages that the conversion takes.
  if (!found || number == 1200 || number == 1201 || number == 12000 ||
      number == 12001 || !IsValidCodePage(number))
    return 0;
  return number;
}

}  // namespace

bool PlatformKnowsEncoding(const std::string& name) {
  return CodePageOf(name) != 0;
}

bool PlatformDecode(std::string_view bytes, const std::string& name,
                    std::string* out) {
  const UINT codePage = CodePageOf(name);
  if (codePage == 0 || bytes.size() > INT_MAX) return false;
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  // Undefined sequences become U+FFFD (or, in a single-byte code page, the
  // character the system's table gives them).
  const int wide =
      MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (wide <= 0) return false;
  std::u16string text(static_cast<std::size_t>(wide), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size,
                      reinterpret_cast<wchar_t*>(text.data()), wide);
  out->append(Utf8FromUtf16(text));
  return true;
}

}  // namespace quillfern
