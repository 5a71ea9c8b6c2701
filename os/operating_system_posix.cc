#include <sys/utsname.h>

#include <sstream>
#include <string>
#include <string_view>

#include "os/operating_system.h"
#include "os/regular_file.h"

namespace quillfern {

std::string OperatingSystemName() {
  std::string name;
  struct utsname system;
  if (uname(&system) == 0) {
    name = std::string(system.sysname) + " " + system.release + " " +
           system.machine;
  }
  // The distribution, where the system names it.
  std::istringstream release(
      ReadRegularFile("/etc/os-release", 1 << 16).value_or(std::string()));
  std::string line;
  while (std::getline(release, line)) {
    constexpr std::string_view kPretty = "PRETTY_NAME=";
    if (!line.starts_with(kPretty)) continue;
    std::string pretty = line.substr(kPretty.size(), 200);
    if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"')
      pretty = pretty.substr(1, pretty.size() - 2);
    if (pretty.empty()) break;
    name = name.empty() ? pretty : name + " (" + pretty + ")";
    break;
  }
  return name.empty() ? "unknown" : name;
}

}  // namespace quillfern
