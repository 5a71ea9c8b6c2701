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

// How every R of a run is started, decided once at the run's start: the
// Rscript program and what its environment holds besides this process's.
struct RStart {
  std::string rscript;                   // empty when none is found
  std::vector<std::string> environment;  // "NAME=value" each
};

// The R start of a run that draws the case folder "caseFolder": the
// Rscript "given" (found as FindRscript() finds it when empty) and the
// environment of RStartEnvironment().
RStart DecideRStart(const std::string& given, const std::string& caseFolder);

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
// fresh one would: its start, the picture choice, the folders R looks
// for packages in and the packages there ("version", as KestrovaVersion()
// gives it), the environment of RStartVariables(), the working folder and
// the case folder. Empty, so that nothing is kept, when the package R
// would load is not known.
std::string KeptProcessKey(const RStart& start, const PictureChoice& choice,
                           const std::vector<std::filesystem::path>& folders,
                           const std::string& version,
                           const std::string& caseFolder);

// What an R started to draw the case folder "caseFolder" is given in its
// environment besides this process's, each "NAME=value", so that it reads
// no .Renviron or .Rprofile that lies in the case folder or below it: a
// case folder received from elsewhere must not run code in R. R looks for
// them first in its working folder, which is this process's; when that
// lies in the case folder, R is pointed at the user's own in the user's R
// folder (or at none, when the user has none there). The user's choice
// of R_ENVIRON_USER or R_PROFILE_USER and the site's files still hold.
// Empty when the working folder lies outside the case folder.
std::vector<std::string> RStartEnvironment(const std::string& caseFolder);

// --- The platform's part: r_start_posix.cc, r_start_win32.cc. ---

// The variables of RStartVariables() that only this platform's R reads.
std::vector<const char*> PlatformRVariables();

// The folder where R looks for the user's .Renviron and .Rprofile when
// its working folder has none; empty when there is none.
std::filesystem::path UserRFolder();

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_R_START_H_
