#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/regular_file.h"

namespace quillfern {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.number = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::uint64_t>(status.st_size);
  identity.modified =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
      status.st_mtim.tv_nsec;
  return identity;
}

}  // namespace

OpenRegularResult OpenRegularFile(const std::string& path, bool forWriting,
                                  std::FILE** file, FileIdentity* identity) {
  *file = nullptr;
  struct stat before {};
  if (stat(path.c_str(), &before) != 0)
    return errno == ENOENT || errno == ENOTDIR ? OpenRegularResult::kMissing
                                               : OpenRegularResult::kFailed;
  // Looked at first, so that a device is never opened at all; the open
  // itself does not wait (O_NONBLOCK) in case a FIFO took the file's place
  // in between, and what was opened is looked at again.
  if (!S_ISREG(before.st_mode)) return OpenRegularResult::kNotRegularFile;
  const int fd = open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) |
                                        O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT ? OpenRegularResult::kMissing
                           : OpenRegularResult::kFailed;
  struct stat opened {};
  if (fstat(fd, &opened) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return OpenRegularResult::kFailed;
  }
  if (!S_ISREG(opened.st_mode)) {
    close(fd);
    return OpenRegularResult::kNotRegularFile;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *file = fdopen(fd, forWriting ? "r+b" : "rb");
  if (*file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
    return OpenRegularResult::kFailed;
  }
  if (identity) *identity = IdentityOf(opened);
  return OpenRegularResult::kOpened;
}

std::FILE* OpenDeviceForWriting(const std::string& path) {
  // A FIFO without a reader fails at once (ENXIO) rather than waiting for
  // one; one with a reader is opened, and refused below.
  const int fd =
      open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

bool IdentityOfFile(const std::string& path, FileIdentity* identity) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  *identity = IdentityOf(status);
  return true;
}

}  // namespace quillfern
