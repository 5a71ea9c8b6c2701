#include <cerrno>
#include <string>

#include "base/random_name.h"
#include "os/new_file.h"
#include "os/path_bytes.h"

namespace quillfern {

std::FILE* CreateTemporaryFile(const std::filesystem::path& folder,
                               std::string* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".quillfern-" + RandomHexDigits(16) + ".tmp";
    *path = BytesFromPath(folder / PathFromBytes(name));
    errno = 0;
    if (std::FILE* file = CreateNewFile(*path)) return file;
    if (errno != EEXIST) break;
  }
  path->clear();
  return nullptr;
}

}  // namespace quillfern
