#include "casefile/r_text.h"

namespace quillfern {

void AppendEscapedForR(std::string_view text, std::string& out) {
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
}

void AppendQuotedForR(std::string_view text, std::string& out) {
  out += '"';
  AppendEscapedForR(text, out);
  out += '"';
}

std::string PictureFileName(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    if (c == ':' || c == '/' || c == '\\') c = '-';
  }
  return name;
}

}  // namespace quillfern
