// What names the Kestrova R package that R loads, with the packages it
// needs, for the fingerprints of the pictures it draws.
#ifndef QUILLFERN_RINSTALL_KESTROVA_VERSION_H_
#define QUILLFERN_RINSTALL_KESTROVA_VERSION_H_

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillfern {

// The folders where the R at "rscript", started from here with this
// environment, looks for packages, in its order (R's .libPaths()).
//
// Only R knows them for sure: its own and the site's Renviron files, the
// user's .Renviron and .Rprofile and R_LIBS* decide, with expansions of
// their own. So R is asked once, and its answer is kept in the user's cache
// folder together with what it depends on: the Rscript program, the
// working folder, R's environment variables, the startup files and which
// of the folders named exist. While none of that changes, R is not started
// again. Empty when R cannot be asked (it is missing, fails, or "*cancel"
// is set); then nothing can be taken as current. Never throws.
std::vector<std::filesystem::path> RLibraryFolders(
    const std::string& rscript, const std::atomic<bool>* cancel = nullptr);

// The installed Kestrova package that R loads from "folders" (the first
// folder holding it) and every package it needs (its Depends, Imports and
// LinkingTo, and theirs, each also the first copy found), as the text of
// their DESCRIPTION files, each behind its package's name: version, and
// when it was built, so that reinstalling or upgrading any of them gives
// other text, while a copy of the same library at another path does not.
// R's own packages are found in R's library and carry R's version. Empty
// when Kestrova is not found, and then nothing can be taken as current.
// Never throws.
std::string KestrovaVersion(const std::vector<std::filesystem::path>& folders);

// --- The platform's part: kestrova_library_posix.cc, _win32.cc. ---

// The value of the environment variable "name", as bytes (UTF-8 on
// Windows); nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// The environment variables whose values may change where R looks for
// packages, beyond those of R itself (R_LIBS, R_ENVIRON, ...).
std::vector<const char*> PlatformRVariables();

// The files R may read at its start that can change where it looks for
// packages, outside R's own folder: the user's .Renviron and .Rprofile
// (each where R would look) and those the environment names.
std::vector<std::filesystem::path> UserStartupFiles();

// The file that keeps R's answers: in the user's cache folder. Empty when
// the user has none.
std::filesystem::path LibraryCacheFile();

// The text of "file", at most "longest" bytes, when it is a regular file of
// this user's (never a link to one, never someone else's file).
std::optional<std::string> ReadOwnFile(const std::filesystem::path& file,
                                       std::size_t longest);

// Replaces "file" with "text" as a whole (a new file, then renamed), making
// its folder for this user only when missing. False when it cannot.
bool ReplaceOwnFile(const std::filesystem::path& file, const std::string& text);

}  // namespace quillfern

#endif  // QUILLFERN_RINSTALL_KESTROVA_VERSION_H_
