#include <windows.h>

#include <system_error>

#include "os/run_folder_platform.h"

namespace quillfern {

namespace fs = std::filesystem;

// The lock is the lock file held open without sharing its deletion: while
// a run lives, nobody can delete the file; once it ended, anybody can.

LockResult TakeRunFolderLock(const fs::path& folder, std::intptr_t* lock,
                             std::string* error) {
  const fs::path file = folder / kRunFolderLock;
  const HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD number = GetLastError();
    if (number == ERROR_PATH_NOT_FOUND) return LockResult::kLostRace;
    *error = std::system_category().message(static_cast<int>(number));
    return LockResult::kFailed;
  }
  *lock = reinterpret_cast<std::intptr_t>(handle);
  return LockResult::kTaken;
}

void DropRunFolderLock(std::intptr_t lock) {
  CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void RemoveRunFolder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void RemoveRunFolderIfDead(const fs::path& folder) {
  // The folder itself, never where a link or junction would lead. The
  // temporary folder is the user's own.
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return;
  if (!DeleteFileW((folder / kRunFolderLock).c_str())) return;
  RemoveRunFolder(folder);
}

}  // namespace quillfern
