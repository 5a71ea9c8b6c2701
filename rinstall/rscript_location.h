// Where R's Rscript program is on this machine. One implementation per
// platform: rscript_location_posix.cc, rscript_location_win32.cc.
#ifndef QUILLFERN_RINSTALL_RSCRIPT_LOCATION_H_
#define QUILLFERN_RINSTALL_RSCRIPT_LOCATION_H_

#include <string>

namespace quillfern {

// The path of Rscript: the first on the PATH; on Windows, failing that,
// the one of the R that the installer registered (the R-core keys of the
// registry) or the newest R folder under Program Files. Empty when none is
// found.
std::string FindRscript();

// Whether "path" names a program that can be started.
bool IsProgram(const std::string& path);

// What to install, and where from, when R is not found: each platform gets
// R its own way. The Kestrova package is named too, since the run needs it
// next.
const char* InstallRAdvice();

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_RSCRIPT_LOCATION_H_
