// Where the R at a given Rscript looks for packages, asked of R once and
// kept in the user's cache while nothing it depends on changes.
#ifndef QUILLFERN_RINSTALL_LIBRARY_FOLDERS_H_
#define QUILLFERN_RINSTALL_LIBRARY_FOLDERS_H_

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "rinstall/r_start.h"

namespace quillfern {

// The folders where the R of "start", started from here with this
// environment, looks for packages, in its order (R's .libPaths()).
//
// Only R knows them for sure: its own and the site's Renviron files, the
// user's .Renviron and .Rprofile and R_LIBS* decide, with expansions of
// their own. So R is asked once, and its answer is kept in the user's cache
// folder together with what it depends on: the Rscript program, the
// working folder, R's environment variables, the startup files and the
// variables the Renviron files among them refer to, which of the folders
// named exist and where the links among them lead. While none of that
// changes, R is not started again; runs that ask at the same time keep
// each other's answers. R is started as "start" says. Empty when R cannot be asked (it
// is missing, fails, or "*cancel" is set); then nothing can be taken as
// current. Never throws.
std::vector<std::filesystem::path> RLibraryFolders(
    const RStart& start, const std::atomic<bool>* cancel = nullptr);

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_LIBRARY_FOLDERS_H_
