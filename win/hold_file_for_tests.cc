// Holds a file open the way a running NSIS program holds its own file (for
// reading, sharing reading only), so that the installer test can keep an
// uninstaller's original busy for as long as it likes:
//   hold_file_for_tests.exe FILE
// Prints "held" once the file is open and lets go of it when its standard
// input ends. Exit status 1 when the file cannot be opened.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 2) return 2;
  HANDLE file = CreateFileW(arguments[1], GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::puts("held");
  std::fflush(stdout);
  char buffer[64];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  CloseHandle(file);
  return 0;
}
