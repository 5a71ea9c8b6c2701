#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "os/new_file.h"
#include "os/path_bytes.h"

namespace quillfern {

// The C library's "x" mode of fopen() is not known to this platform's
// run-time, which would silently truncate an existing file instead.
std::FILE* CreateNewFile(const std::string& path) {
  const int fd =
      _wopen(PathFromBytes(path).c_str(),
             _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    _close(fd);
    errno = error;
  }
  return file;
}

}  // namespace quillfern
