// A small child program for the Windows tests of Subprocess and of the
// drawing run, doing what the environment variable QUILLFERN_TEST_CHILD
// asks:
//   detach-stay, detach-exit  start a detached copy of itself that holds
//                             the streams, print its id, then sleep or exit 3
//   close                     print its own id, close both streams, sleep
//   echo                      write back each line it reads, until its
//                             input ends
//   sleep                     sleep
// When QUILLFERN_TEST_MARKER names a file, it is created once the streams
// are as asked. Every sleep is bounded: the child never outlives a test by
// long.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kSleepMs = 120000;

std::wstring Variable(const wchar_t* name) {
  wchar_t value[512];
  const DWORD length = GetEnvironmentVariableW(name, value, 512);
  return length > 0 && length < 512 ? std::wstring(value, length)
                                    : std::wstring();
}

void Mark() {
  const std::wstring marker = Variable(L"QUILLFERN_TEST_MARKER");
  if (marker.empty()) return;
  const HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// A copy of this program, asked to sleep, detached from the console and
// asking to leave the job; it inherits the streams.
DWORD StartDetached() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableW(L"QUILLFERN_TEST_CHILD", L"sleep");
  SetEnvironmentVariableW(L"QUILLFERN_TEST_MARKER", nullptr);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE,
                      flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr,
                      &startup, &info) &&
      !CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, flags,
                      nullptr, nullptr, &startup, &info)) {
    return 0;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return info.dwProcessId;
}

}  // namespace

int main() {
  const std::wstring mode = Variable(L"QUILLFERN_TEST_CHILD");
  if (mode == L"detach-stay" || mode == L"detach-exit") {
    std::printf("%lu\n", static_cast<unsigned long>(StartDetached()));
    std::fflush(stdout);
    Mark();
    if (mode == L"detach-exit") return 3;
    Sleep(kSleepMs);
    return 0;
  }
  if (mode == L"echo") {
    // Each line of the standard input back on the standard output, byte
    // for byte.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
      std::fputs(line, stdout);
      std::fflush(stdout);
    }
    return 0;
  }
  if (mode == L"close") {
    std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
    std::fflush(stdout);
    std::fclose(stdout);
    std::fclose(stderr);
    Mark();
    Sleep(kSleepMs);
    return 0;
  }
  Mark();
  Sleep(kSleepMs);
  return 0;
}
