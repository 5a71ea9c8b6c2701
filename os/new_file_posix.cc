#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/new_file.h"

namespace quillfern {

std::FILE* CreateNewFile(const std::string& path) {
  const int fd =
      open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

}  // namespace quillfern
