// What a start of R depends on besides the Rscript program: the
// environment it inherits and the files it reads before any of our R code
// runs. The library question's cache and the kept process's key both
// compare these, so both take them from here.
#ifndef QUILLFERN_RINSTALL_R_START_H_
#define QUILLFERN_RINSTALL_R_START_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_choice.h"

namespace quillfern {

// The value of the environment variable "name", as bytes (UTF-8 on
// Windows); nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// The environment variables whose values may change where R looks for
// packages, which files it reads at its start, or how it draws: R's own
// (R_LIBS, R_ENVIRON, ...), the home folder, the locale, the time zone,
// the temporary folder and the PATH, and the platform's own.
std::vector<const char*> RStartVariables();

// The files R may read at its start that can change where it looks for
// packages, outside R's own folder: the user's .Renviron and .Rprofile
// (each where R would look) and those the environment names.
std::vector<std::filesystem::path> UserStartupFiles();

// What a kept R process must have been started for to draw a run as a
// fresh one would: the Rscript, the picture choice, the folders R looks
// for packages in and the packages there ("version", as KestrovaVersion()
// gives it), the environment of RStartVariables(), the working folder and
// the case folder. Empty, so that nothing is kept, when the package R
// would load is not known.
std::string KeptProcessKey(const std::string& rscript,
                           const PictureChoice& choice,
                           const std::vector<std::filesystem::path>& folders,
                           const std::string& version,
                           const std::string& caseFolder);

// --- The platform's part: r_start_posix.cc, r_start_win32.cc. ---

// The variables of RStartVariables() that only this platform's R reads.
std::vector<const char*> PlatformRVariables();

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_R_START_H_
