#include <stdio.h>

#include "os/path_bytes.h"
#include "base/utf8.h"

namespace quillfern {

// Names are carried in UTF-8 and meet the system only through its wide
// ("W") functions, so no code page stands between a name and its file.

std::filesystem::path PathFromBytes(std::string_view bytes) {
  const std::u16string text = Utf16FromUtf8(bytes);
  return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::string BytesFromPath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  return Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::wstring wideMode(mode,
                              mode + std::char_traits<char>::length(mode));
  return _wfopen(PathFromBytes(path).c_str(), wideMode.c_str());
}

}  // namespace quillfern
