#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "os/run_folder_platform.h"

namespace quillfern {

namespace fs = std::filesystem;

namespace {

// Deeper folders are left alone: each level holds one descriptor open.
constexpr int kDeepestFolder = 64;

// Where a folder lies: its file system, and on Linux its mount, which
// tells a bind mount of a folder of the same file system from the folder
// it is mounted on; 0 where the mount cannot be told.
struct Place {
  dev_t device = 0;
  std::uint64_t mount = 0;
  bool operator==(const Place&) const = default;
};

bool PlaceOf(int fd, Place* place) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  place->device = status.st_dev;
  place->mount = 0;
#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
  struct statx extended {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &extended) == 0 &&
      (extended.stx_mask & STATX_MNT_ID) != 0)
    place->mount = extended.stx_mnt_id + 1;
#endif
  return true;
}

// Removes what the folder open as "dir" holds, as far as it lies in
// "place": never what a link leads to, never inside another mount (as
// "rm --one-file-system" does). True when the folder is empty then.
bool EmptyFolder(int dir, const Place& place, int depth) {
  std::vector<std::string> names;
  {
    const int listed = dup(dir);
    if (listed < 0) return false;
    DIR* listing = fdopendir(listed);
    if (listing == nullptr) {
      close(listed);
      return false;
    }
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
  }
  bool emptied = true;
  for (const std::string& name : names) {
    struct stat status {};
    if (fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      emptied = false;
      continue;
    }
    // A mount point shows the mounted file system's device.
    if (status.st_dev != place.device) {
      emptied = false;
      continue;
    }
    if (!S_ISDIR(status.st_mode)) {
      // A link goes, never what it leads to.
      if (unlinkat(dir, name.c_str(), 0) != 0) emptied = false;
      continue;
    }
    const int sub = openat(dir, name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      emptied = false;
      continue;
    }
    Place inside;
    struct stat opened {};
    const bool same = depth < kDeepestFolder && PlaceOf(sub, &inside) &&
                      inside == place && fstat(sub, &opened) == 0 &&
                      opened.st_ino == status.st_ino;
    const bool empty = same && EmptyFolder(sub, place, depth + 1);
    close(sub);
    if (!empty || unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0)
      emptied = false;
  }
  return emptied;
}

}  // namespace

void RemoveRunFolder(const fs::path& folder) {
  const int dir =
      open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  Place place;
  const bool emptied = PlaceOf(dir, &place) && EmptyFolder(dir, place, 0);
  close(dir);
  if (emptied) rmdir(folder.c_str());
}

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
    RemoveRunFolder(folder);
  }
  close(fd);
}

}  // namespace quillfern
