#include <cstdlib>

#include "rinstall/r_start.h"

namespace quillfern {

namespace fs = std::filesystem;

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::vector<const char*> PlatformRVariables() { return {}; }

fs::path UserRFolder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return home;
}

std::vector<fs::path> UserStartupFiles() {
  // R reads R_ENVIRON_USER, else .Renviron here, else in the home folder
  // (and the same for .Rprofile); all of them are watched, which at worst
  // asks R once more than needed.
  std::vector<fs::path> files = {".Renviron", ".Rprofile"};
  if (const char* home = std::getenv("HOME")) {
    files.push_back(fs::path(home) / ".Renviron");
    files.push_back(fs::path(home) / ".Rprofile");
  }
  for (const char* name :
       {"R_ENVIRON_USER", "R_PROFILE_USER", "R_ENVIRON", "R_PROFILE"}) {
    const char* value = std::getenv(name);
    if (value && *value) files.emplace_back(value);
  }
  return files;
}

}  // namespace quillfern
