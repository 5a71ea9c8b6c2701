#include "os/regular_file.h"

#include <exception>
#include <string>

#include "base/sha256.h"

namespace quillfern {

std::optional<std::string> ReadRegularFile(const std::string& path,
                                           std::size_t longest) {
  std::FILE* file = nullptr;
  if (OpenRegularFile(path, false, &file) != OpenRegularResult::kOpened)
    return std::nullopt;
  std::string text;
  char piece[8192];
  bool whole = true;
  for (;;) {
    const std::size_t got = std::fread(piece, 1, sizeof piece, file);
    if (got > longest - text.size()) {
      whole = false;
      break;
    }
    text.append(piece, got);
    if (got < sizeof piece) break;
  }
  if (std::ferror(file)) whole = false;
  std::fclose(file);
  if (!whole) return std::nullopt;
  return text;
}

std::string FileSha256(const std::string& path, std::uintmax_t* size) {
  try {
    std::FILE* file = nullptr;
    if (OpenRegularFile(path, false, &file) != OpenRegularResult::kOpened)
      return {};
    Sha256 sha;
    std::string piece(std::size_t{1} << 16, '\0');
    std::uintmax_t total = 0;
    for (;;) {
      const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
      sha.Add(std::string_view(piece.data(), got));
      total += got;
      if (got < piece.size()) break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {};
    if (size) *size = total;
    return sha.HexDigest();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace quillfern
