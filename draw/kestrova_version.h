// What names the installed Kestrova R package, found without starting R,
// for the fingerprints of the pictures it draws.
#ifndef QUILLFERN_DRAW_KESTROVA_VERSION_H_
#define QUILLFERN_DRAW_KESTROVA_VERSION_H_

#include <filesystem>
#include <string>
#include <vector>

namespace quillfern {

// The folders where the R at "rscript" may look for packages: those the
// environment names (R_LIBS, R_LIBS_USER, R_LIBS_SITE) and the usual
// places of user, site and R's own libraries. More folders than R uses
// are harmless; see KestrovaVersion. One implementation per platform:
// kestrova_library_posix.cc, kestrova_library_win32.cc.
std::vector<std::filesystem::path> RLibraryFolders(const std::string& rscript);

// The text of every Kestrova/DESCRIPTION found in "folders", each behind
// its path: the package's version, and when and where it was built, so
// that a reinstalled or upgraded package (wherever R finds it) gives other
// text. Empty when no copy is found, and then nothing can be taken as
// current. Never throws.
std::string KestrovaVersion(const std::vector<std::filesystem::path>& folders);

}  // namespace quillfern

#endif  // QUILLFERN_DRAW_KESTROVA_VERSION_H_
