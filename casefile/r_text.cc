#include "casefile/r_text.h"

#include "casefile/text_encoding.h"

namespace quillfern {

namespace {

// "\uXXXX", or "\U{XXXXX}" above U+FFFF: R reads these in every locale,
// so the script needs no particular encoding.
void AppendUnicodeEscape(char32_t codePoint, std::string& out) {
  constexpr char kHex[] = "0123456789abcdef";
  char digits[8];
  int count = 0;
  for (char32_t rest = codePoint; rest != 0 || count < 4; rest >>= 4)
    digits[count++] = kHex[rest & 0xF];
  const bool wide = codePoint > 0xFFFF;
  out += wide ? "\\U{" : "\\u";
  while (count > 0) out += digits[--count];
  if (wide) out += '}';
}

}  // namespace

bool IsControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
}

std::string WithoutControlCharacters(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    if (IsControl(c)) c = '-';
  }
  return name;
}

void AppendEscapedForR(std::string_view text, std::string& out) {
  // Runs of plain ASCII without a special character are appended whole:
  // most names are such a run, and huge cases append millions of them.
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\' || c == '"') {
      out.append(text, start, i - start);
      out += '\\';
      start = i;
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      // Written raw, a carriage return would end the script's line where R
      // reads it, and R holds no NUL in a string; escaped, each reaches R
      // as the character it is (a NUL as U+FFFD).
      out.append(text, start, i - start);
      if (c == '\0') {
        AppendUnicodeEscape(0xFFFD, out);
      } else {
        constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
      }
      ++i;
      start = i;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      out.append(text, start, i - start);
      char32_t codePoint = 0;
      std::size_t length = DecodeUtf8Sequence(text.substr(i), &codePoint);
      if (length == 0) {
        // Text is UTF-8 throughout the program; a stray byte all the same
        // must not put a byte above 0x7F into the script.
        codePoint = 0xFFFD;
        length = 1;
      }
      AppendUnicodeEscape(codePoint, out);
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  out.append(text, start);
}

void AppendQuotedForR(std::string_view text, std::string& out) {
  out += '"';
  AppendEscapedForR(text, out);
  out += '"';
}

std::string PictureFileName(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    if (c == ':' || c == '/' || c == '\\' || IsControl(c)) c = '-';
  }
  return name;
}

std::string PngFileArgument(std::string_view fileName) {
  std::string argument;
  argument.reserve(fileName.size());
  for (char c : fileName) {
    if (c == '%') argument += '%';
    argument += c;
  }
  return argument;
}

}  // namespace quillfern
