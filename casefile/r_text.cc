#include "casefile/r_text.h"

namespace quillfern {

void AppendEscapedForR(std::string_view text, std::string& out) {
  // Runs without a special character are appended whole: most names have
  // none, and huge cases append millions of them.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' || text[i] == '"') {
      out.append(text, start, i - start);
      out += '\\';
      start = i;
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
    if (c == ':' || c == '/' || c == '\\') c = '-';
  }
  return name;
}

}  // namespace quillfern
