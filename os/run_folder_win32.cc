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

namespace {

// Deeper folders are left alone.
constexpr int kDeepestFolder = 64;

// Removes what "folder" holds, never going through a link or a junction
// (a reparse point: only the link goes); true when it is empty then.
// std::filesystem::remove_all of this compiler takes a junction for a
// folder and empties the folder it leads to.
bool EmptyFolder(const std::wstring& folder, int depth) {
  WIN32_FIND_DATAW entry;
  const HANDLE find =
      FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool emptied = true;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const DWORD attributes = entry.dwFileAttributes;
    const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!(isFolder ? RemoveDirectoryW(path.c_str())
                     : DeleteFileW(path.c_str())))
        emptied = false;
    } else if (isFolder) {
      if (depth >= kDeepestFolder || !EmptyFolder(path, depth + 1) ||
          !RemoveDirectoryW(path.c_str()))
        emptied = false;
    } else if (!DeleteFileW(path.c_str())) {
      emptied = false;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return emptied;
}

}  // namespace

void RemoveRunFolder(const fs::path& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return;
  if (EmptyFolder(folder.wstring(), 0)) RemoveDirectoryW(folder.c_str());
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
