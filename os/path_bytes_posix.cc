#include "os/path_bytes.h"

namespace quillfern {

// A POSIX path is a byte string: nothing to convert.
std::filesystem::path PathFromBytes(std::string_view bytes) {
  return std::filesystem::path(std::string(bytes));
}

std::string BytesFromPath(const std::filesystem::path& path) {
  return path.native();
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace quillfern
