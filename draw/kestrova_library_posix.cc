#include <cstdlib>
#include <string_view>
#include <system_error>

#include "draw/kestrova_version.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

void AddVariable(const char* name, std::vector<fs::path>& folders) {
  const char* value = std::getenv(name);
  if (!value) return;
  std::string_view rest = value;
  for (;;) {
    const std::size_t colon = rest.find(':');
    if (colon != 0 && !rest.empty())
      folders.emplace_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
}

// Every folder two levels below "top" (R's user libraries are
// ~/R/<platform>-library/<version>).
void AddSecondLevel(const fs::path& top, std::vector<fs::path>& folders) {
  std::error_code ec;
  for (fs::directory_iterator one(top, ec), end; !ec && one != end;
       one.increment(ec)) {
    std::error_code inner;
    for (fs::directory_iterator two(one->path(), inner); !inner && two != end;
         two.increment(inner))
      folders.push_back(two->path());
  }
}

}  // namespace

std::vector<fs::path> RLibraryFolders(const std::string& rscript) {
  std::vector<fs::path> folders;
  AddVariable("R_LIBS", folders);
  AddVariable("R_LIBS_USER", folders);
  AddVariable("R_LIBS_SITE", folders);
  if (const char* home = std::getenv("HOME"))
    AddSecondLevel(fs::path(home) / "R", folders);
  // R's own and the site libraries: where distributions put them, and
  // below the prefix of the Rscript that draws (.../bin/Rscript).
  std::error_code ec;
  const fs::path program = fs::canonical(rscript, ec);
  if (!ec) {
    const fs::path prefix = program.parent_path().parent_path();
    folders.push_back(prefix / "library");
    folders.push_back(prefix / "site-library");
    folders.push_back(prefix / "lib" / "R" / "library");
    folders.push_back(prefix / "lib" / "R" / "site-library");
    folders.push_back(prefix / "lib64" / "R" / "library");
  }
  for (const char* folder :
       {"/usr/local/lib/R/site-library", "/usr/local/lib/R/library",
        "/usr/lib/R/site-library", "/usr/lib/R/library", "/usr/lib64/R/library",
        "/usr/local/lib64/R/library"})
    folders.emplace_back(folder);
  return folders;
}

}  // namespace quillfern
