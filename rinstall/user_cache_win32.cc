#include <windows.h>

#include <cstdlib>
#include <system_error>

#include "base/random_name.h"
#include "os/path_bytes.h"
#include "rinstall/user_cache.h"

namespace quillfern {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> Variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (!value || !*value) return std::nullopt;
  return fs::path(value);
}

}  // namespace

fs::path LibraryCacheFile() {
  // The user's own, not roaming: the answer belongs to this machine's R.
  if (std::optional<fs::path> local = Variable(L"LOCALAPPDATA"))
    return *local / L"Quillfern" / L"r-libraries";
  return {};
}

std::optional<std::string> ReadOwnFile(const fs::path& file,
                                       std::size_t longest) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return std::nullopt;
  std::FILE* in = _wfopen(file.c_str(), L"rb");
  if (!in) return std::nullopt;
  std::string text(longest + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);
  if (text.size() > longest) return std::nullopt;
  return text;
}

bool ReplaceOwnFile(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 10;
       ++attempt) {
    temporary = file.parent_path() /
                (L"." + file.filename().wstring() + L"." +
                 std::to_wstring(RandomNumber() % 1000000000) + L".new");
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole =
      WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr) &&
      written == text.size();
  CloseHandle(handle);
  if (!whole || !MoveFileExW(temporary.c_str(), file.c_str(),
                             MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool UpdateOwnFile(
    const fs::path& file, std::size_t longest,
    const std::function<std::string(const std::optional<std::string>&)>&
        update) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  const fs::path lockPath =
      file.parent_path() / (L"." + file.filename().wstring() + L".lock");
  const HANDLE lock =
      CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  // How long an update waits for another run's: a few file writes.
  for (int attempt = 0; lock != INVALID_HANDLE_VALUE && attempt < 200;
       ++attempt) {
    OVERLAPPED whole{};
    if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                   0, 1, 0, &whole))
      break;
    Sleep(10);
  }
  const bool replaced = ReplaceOwnFile(file, update(ReadOwnFile(file, longest)));
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);  // and with it the lock
  return replaced;
}

}  // namespace quillfern
