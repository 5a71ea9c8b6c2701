#include "batch/script_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "os/new_file.h"
#include "os/path_bytes.h"
#include "os/regular_file.h"

namespace quillfern {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotRegular = "it is not a regular file";

// A failure that left errno at 0 is reported as EIO, so the reason never reads like success.
std::string ErrnoText(int number) {
  return std::generic_category().message(number != 0 ? number : EIO);
}

}  // namespace

ScriptFile::~ScriptFile() { Discard(); }

void ScriptFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // A target written directly has no temp_ and is not removed.
  if (!temp_.empty()) {
    std::error_code ignored;
    fs::remove(PathFromBytes(temp_), ignored);
    temp_.clear();
  }
}

bool ScriptFile::Open(const std::string& path, std::string* reason) {
  Discard();
  target_ = path;
  std::error_code ec;
  // Replacing a link would cut it; the script goes where the link points.
  if (fs::is_symlink(PathFromBytes(target_), ec)) {
    const fs::path resolved = fs::canonical(PathFromBytes(target_), ec);
    if (!ec) target_ = BytesFromPath(resolved);
  }

  const fs::file_status status = fs::status(PathFromBytes(target_), ec);
  if (fs::is_character_file(status)) {
    // A device that takes bytes (/dev/null) cannot be replaced; it is
    // written as it is.
    errno = 0;
    file_ = OpenDeviceForWriting(target_);
    if (!file_) *reason = errno == EINVAL ? kNotRegular : ErrnoText(errno);
    return file_ != nullptr;
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A FIFO would hold the run until something read it.
    *reason = kNotRegular;
    return false;
  }
  if (fs::exists(status)) {
    // A script the user may not write must stay as it is, even where the
    // folder would allow replacing it. Never waits, should a FIFO have
    // taken the file's place.
    errno = 0;
    std::FILE* probe = nullptr;
    switch (OpenRegularFile(target_, true, &probe)) {
      case OpenRegularResult::kOpened:
        std::fclose(probe);
        break;
      case OpenRegularResult::kNotRegularFile:
        *reason = kNotRegular;
        return false;
      case OpenRegularResult::kMissing:
        break;
      case OpenRegularResult::kFailed:
        *reason = ErrnoText(errno);
        return false;
    }
  }

  // Never a file that is already there; of a short name, so that a script
  // whose name is as long as names may be still gets one.
  errno = 0;
  file_ = CreateTemporaryFile(PathFromBytes(target_).parent_path(), &temp_);
  if (!file_) {
    *reason = ErrnoText(errno);
    return false;
  }
  if (fs::exists(status))
    fs::permissions(PathFromBytes(temp_), status.permissions(), ec);
  return true;
}

bool ScriptFile::Write(std::string_view bytes, std::string* reason) {
  if (!file_) {
    *reason = ErrnoText(EBADF);
    return false;
  }
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size())
    return true;
  *reason = ErrnoText(errno);
  return false;
}

bool ScriptFile::Commit(std::string* reason) {
  if (!file_) {
    *reason = ErrnoText(EBADF);
    return false;
  }
  errno = 0;
  // Closing writes out the last buffered bytes, so a full disk may show only here. The stream is
  // gone even on failure, hence the null before Discard().
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    *reason = ErrnoText(errno);
    Discard();
    return false;
  }
  if (temp_.empty()) return true;
  std::error_code ec;
  fs::rename(PathFromBytes(temp_), PathFromBytes(target_), ec);
  if (ec) {
    *reason = ec.message();
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace quillfern
