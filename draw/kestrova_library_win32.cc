#include <cstdlib>
#include <string_view>
#include <system_error>

#include "casefile/path_bytes.h"
#include "draw/kestrova_version.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

void AddVariable(const wchar_t* name, std::vector<fs::path>& folders) {
  const wchar_t* value = _wgetenv(name);
  if (!value) return;
  std::wstring_view rest = value;
  for (;;) {
    const std::size_t semicolon = rest.find(L';');
    if (semicolon != 0 && !rest.empty())
      folders.emplace_back(rest.substr(0, semicolon));
    if (semicolon == std::wstring_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
}

// Every folder below "top" (R's user libraries are
// ...\R\win-library\<version>).
void AddFirstLevel(const fs::path& top, std::vector<fs::path>& folders) {
  std::error_code ec;
  for (fs::directory_iterator one(top, ec), end; !ec && one != end;
       one.increment(ec))
    folders.push_back(one->path());
}

}  // namespace

std::vector<fs::path> RLibraryFolders(const std::string& rscript) {
  std::vector<fs::path> folders;
  AddVariable(L"R_LIBS", folders);
  AddVariable(L"R_LIBS_USER", folders);
  AddVariable(L"R_LIBS_SITE", folders);
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"))
    AddFirstLevel(fs::path(local) / L"R" / L"win-library", folders);
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE"))
    AddFirstLevel(fs::path(profile) / L"Documents" / L"R" / L"win-library",
                  folders);
  // R's own library: Rscript is R_HOME\bin\Rscript.exe or
  // R_HOME\bin\x64\Rscript.exe.
  fs::path home = PathFromBytes(rscript).parent_path();
  for (int up = 0; up < 2 && !home.empty(); ++up) {
    home = home.parent_path();
    folders.push_back(home / L"library");
    folders.push_back(home / L"site-library");
  }
  return folders;
}

}  // namespace quillfern
