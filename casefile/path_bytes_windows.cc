#include <windows.h>

#include <climits>

#include "casefile/path_bytes.h"

namespace quillfern {

// Names reach the program through the ANSI ("A") functions of the system
// and are opened with them, so the ANSI code page is their encoding.

std::filesystem::path PathFromBytes(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  const int wide =
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), wide);
  return std::filesystem::path(std::move(text));
}

std::string BytesFromPath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  // No "best fit": a look-alike letter could name a different file. A UTF-8
  // code page takes neither that flag nor a replacement character; it holds
  // every character anyway.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* replacement = utf8 ? nullptr : "?";
  const int narrow = WideCharToMultiByte(CP_ACP, flags, text.data(), size,
                                         nullptr, 0, replacement, nullptr);
  std::string bytes(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(CP_ACP, flags, text.data(), size, bytes.data(), narrow,
                      replacement, nullptr);
  return bytes;
}

}  // namespace quillfern
