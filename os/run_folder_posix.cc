#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "os/run_folder_platform.h"

namespace quillfern {

namespace fs = std::filesystem;

LockResult TakeRunFolderLock(const fs::path& folder, std::intptr_t* lock,
                             std::string* error) {
  const fs::path file = folder / kRunFolderLock;
  const int fd = open(file.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int number = errno;
    // Gone: a clean-up removed the folder in between.
    if (number == ENOENT) return LockResult::kLostRace;
    *error = std::generic_category().message(number);
    return LockResult::kFailed;
  }
  // Created and locked in two steps: a clean-up may have taken the lock in
  // between (then it is held, or the file is gone once it was let go).
  struct stat status {};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int number = errno;
    close(fd);
    if (number == EWOULDBLOCK) return LockResult::kLostRace;
    *error = std::generic_category().message(number);
    return LockResult::kFailed;
  }
  if (fstat(fd, &status) != 0 || status.st_nlink == 0) {
    close(fd);
    return LockResult::kLostRace;
  }
  *lock = fd;
  return LockResult::kTaken;
}

void DropRunFolderLock(std::intptr_t lock) { close(static_cast<int>(lock)); }

void RemoveRunFolderIfDead(const fs::path& folder) {
  // The folder itself, never where a link would lead.
  const int dir =
      open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  struct stat status {};
  const bool ours = fstat(dir, &status) == 0 && S_ISDIR(status.st_mode) &&
                    status.st_uid == geteuid();
  const int fd =
      ours ? openat(dir, kRunFolderLock,
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
           : -1;
  close(dir);
  if (fd < 0) return;
  struct stat lockStatus {};
  if (fstat(fd, &lockStatus) == 0 && S_ISREG(lockStatus.st_mode) &&
      flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Held until the folder is gone, so that a run that is just making
    // this folder sees it lost it.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  close(fd);
}

}  // namespace quillfern
