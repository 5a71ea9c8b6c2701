#include "os/regular_file.h"

#include <exception>
#include <string>

#include "base/sha256.h"

namespace quillfern {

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
