// What the tests that run Windows programs of their own under Wine share:
// the programs named by the environment, bounded waits, and the processes
// still running from a folder.
#ifndef QUILLFERN_WIN_WINE_TEST_SUPPORT_H_
#define QUILLFERN_WIN_WINE_TEST_SUPPORT_H_

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quillfern::testing {

// The path in the environment variable "name"; a Linux path, as CTest gives
// it, lies on Wine's drive Z:.
inline std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  std::string path = value;
  if (path.starts_with('/')) path = "Z:" + path;
  return std::filesystem::path(path);
}

// Copies the stand-in R "standIn" into "folder" as Rscript.exe; its path.
inline std::filesystem::path InstallStandInR(
    const std::filesystem::path& standIn, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(standIn, folder / L"Rscript.exe");
  return folder / L"Rscript.exe";
}

// Waits, "seconds" at most, for "condition"; whether it came.
inline bool Await(const std::function<bool()>& condition, int seconds = 60) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The full paths of the running processes whose program lies in "folder";
// with "end", each is ended as well.
inline std::vector<std::wstring> ProcessesIn(
    const std::filesystem::path& folder, bool end = false) {
  std::vector<std::wstring> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                    FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t name[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    if (QueryFullProcessImageNameW(process, 0, name, &size)) {
      const std::wstring path(name, size);
      if (_wcsnicmp(path.c_str(), folder.c_str(), folder.native().size()) ==
          0) {
        found.push_back(path);
        if (end) TerminateProcess(process, 1);
      }
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_WIN_WINE_TEST_SUPPORT_H_
