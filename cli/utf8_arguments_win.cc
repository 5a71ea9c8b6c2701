#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <filesystem>

#include "os/path_bytes.h"
#include "cli/utf8_arguments.h"

namespace quillfern {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i)
    arguments.push_back(BytesFromPath(std::filesystem::path(wide[i])));
  // One call frees the array and its strings, so it follows their last use.
  LocalFree(wide);
  return arguments;
}

}  // namespace quillfern
