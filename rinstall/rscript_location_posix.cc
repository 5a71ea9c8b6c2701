#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "rinstall/rscript_location.h"

namespace quillfern {

const char* InstallRAdvice() {
  return "Install R (the r-base-core package on Debian and Ubuntu), then "
         "the Kestrova package in R (install.packages(\"Kestrova\")), and "
         "try again.";
}

bool IsProgram(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 &&
         S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindRscript() {
  const char* variable = std::getenv("PATH");
  if (!variable) return {};
  std::string_view rest = variable;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // An empty or relative entry names a folder below the working
    // directory; a program found there would come from wherever the user
    // happens to be.
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate(folder);
      candidate += "/Rscript";
      if (IsProgram(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace quillfern
