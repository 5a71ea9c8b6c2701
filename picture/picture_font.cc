#include "picture/picture_font.h"

#include <string_view>

#include "picture/picture_fingerprint.h"

namespace quillfern {
namespace {

// The last part of a path, either slash.
std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string PictureFontText(const PictureFont& font) {
  const std::string digest = FileSha256(font.file);
  std::string text = font.name + ", " + std::string(FileName(font.file));
  return text + (digest.empty() ? " missing" : " SHA-256 " + digest);
}

}  // namespace quillfern
