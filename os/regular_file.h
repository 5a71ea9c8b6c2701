// Opening a file only when it is a regular file, without ever blocking on
// what is not one (a FIFO, a device), and telling one file from another.
// One implementation per platform.
#ifndef QUILLFERN_OS_REGULAR_FILE_H_
#define QUILLFERN_OS_REGULAR_FILE_H_

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace quillfern {

// Which file a name led to, and its state: a file replaced, rewritten or
// touched since has another identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;  // inode, or the file index on Windows
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the platform's finest unit
  bool operator==(const FileIdentity&) const = default;
};

enum class OpenRegularResult {
  kOpened,
  kMissing,         // nothing at the path
  kNotRegularFile,  // a folder, a FIFO, a device, ...
  kFailed,          // there, but it cannot be opened (errno says why)
};

// Opens "path" (bytes as in casefile/path_bytes.h), following links, for
// reading ("forWriting" false) or for reading and writing, only when it is
// a regular file; "*file" then receives a stream in binary mode that the
// caller closes, and "*identity" (when given) what it is. Never blocks on
// anything that is not a regular file.
OpenRegularResult OpenRegularFile(const std::string& path, bool forWriting,
                                  std::FILE** file,
                                  FileIdentity* identity = nullptr);

// Opens "path" for writing in place when it is a device that takes bytes
// (such as /dev/null or NUL), without ever waiting: null, with errno set,
// when it cannot be opened or is anything else (a FIFO, a socket, a
// regular file, a folder). The caller closes the stream.
std::FILE* OpenDeviceForWriting(const std::string& path);

// The identity of what "path" names now, following links; false when
// nothing is there or it cannot be told.
bool IdentityOfFile(const std::string& path, FileIdentity* identity);

// The bytes of the regular file at "path" when they are at most "longest";
// nullopt when it is no regular file, cannot be read or is longer. Never
// blocks on what is not a regular file, never throws (beyond running out
// of memory).
std::optional<std::string> ReadRegularFile(const std::string& path,
                                           std::size_t longest);

// SHA-256 of the regular file at "path", read piece by piece; "*size"
// (when given) receives its size. Empty when it is no regular file or
// cannot be read. Never blocks on what is not a regular file, never throws.
std::string FileSha256(const std::string& path, std::uintmax_t* size = nullptr);

}  // namespace quillfern

#endif  // QUILLFERN_OS_REGULAR_FILE_H_
