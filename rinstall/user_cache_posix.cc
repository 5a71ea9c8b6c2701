#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "base/random_name.h"
#include "rinstall/user_cache.h"

namespace quillfern {

namespace fs = std::filesystem;

namespace {

// Whether "folder" is there for this user only, made when missing; an
// existing folder must be this user's own and writable by nobody else, or
// a stranger could swap the file.
bool OwnFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) {
    fs::create_directories(folder.parent_path(), ec);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info;
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// How long an update waits for another run's: a few file writes.
constexpr int kLockTries = 200;
constexpr useconds_t kLockPauseUs = 10000;

}  // namespace

fs::path LibraryCacheFile() {
  // The XDG base directories: a relative XDG_CACHE_HOME is to be ignored.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/')
    return fs::path(cache) / "quillfern" / "r-libraries";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    return fs::path(home) / ".cache" / "quillfern" / "r-libraries";
  return {};
}

std::optional<std::string> ReadOwnFile(const fs::path& file,
                                       std::size_t longest) {
  // O_NONBLOCK: a FIFO put in its place must not hang the run.
  const int fd =
      open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != geteuid()) {
    close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > longest) {
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return text;
}

bool ReplaceOwnFile(const fs::path& file, const std::string& text) {
  const fs::path folder = file.parent_path();
  if (!OwnFolder(folder)) return false;

  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
    temporary = folder / ("." + file.filename().string() + "." +
                          std::to_string(RandomNumber() % 1000000000) + ".new");
    fd = open(temporary.c_str(),
              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return false;
  std::string_view rest = text;
  bool written = true;
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (close(fd) != 0) written = false;
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool UpdateOwnFile(
    const fs::path& file, std::size_t longest,
    const std::function<std::string(const std::optional<std::string>&)>&
        update) {
  if (!OwnFolder(file.parent_path())) return false;
  const fs::path lockPath =
      file.parent_path() / ("." + file.filename().string() + ".lock");
  const int lock = open(lockPath.c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0600);
  for (int attempt = 0; lock >= 0 && attempt < kLockTries; ++attempt) {
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    usleep(kLockPauseUs);
  }
  const bool replaced = ReplaceOwnFile(file, update(ReadOwnFile(file, longest)));
  if (lock >= 0) close(lock);  // and with it the lock
  return replaced;
}

}  // namespace quillfern
