#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "os/path_bytes.h"
#include "os/regular_file.h"

namespace quillfern {

namespace {

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.number =
      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  identity.modified = static_cast<std::int64_t>(
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return identity;
}

// A handle on what "path" names, or INVALID_HANDLE_VALUE. Folders are not
// opened (no FILE_FLAG_BACKUP_SEMANTICS); others' access is not restricted.
HANDLE OpenHandle(const std::string& path, DWORD access) {
  return CreateFileW(PathFromBytes(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

OpenRegularResult OpenRegularFile(const std::string& path, bool forWriting,
                                  std::FILE** file, FileIdentity* identity) {
  *file = nullptr;
  const DWORD attributes = GetFileAttributesW(PathFromBytes(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? OpenRegularResult::kMissing
               : OpenRegularResult::kFailed;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return OpenRegularResult::kNotRegularFile;
  const HANDLE handle = OpenHandle(
      path, forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EACCES;
    return OpenRegularResult::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return OpenRegularResult::kNotRegularFile;
  }
  const int fd =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                      (forWriting ? _O_RDWR : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return OpenRegularResult::kFailed;
  }
  *file = _fdopen(fd, forWriting ? "r+b" : "rb");
  if (*file == nullptr) {
    _close(fd);
    return OpenRegularResult::kFailed;
  }
  if (identity) *identity = IdentityOf(info);
  return OpenRegularResult::kOpened;
}

std::FILE* OpenDeviceForWriting(const std::string& path) {
  // Windows' devices (NUL, CON) are no files of a folder; a named pipe is
  // in a namespace of its own.
  const DWORD attributes = GetFileAttributesW(PathFromBytes(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    errno = EINVAL;
    return nullptr;
  }
  return OpenFile(path, "wb");
}

bool IdentityOfFile(const std::string& path, FileIdentity* identity) {
  const HANDLE handle = OpenHandle(path, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (known) *identity = IdentityOf(info);
  return known;
}

}  // namespace quillfern
