#include <windows.h>

#include <cstdlib>

#include "os/path_bytes.h"
#include "rinstall/r_start.h"

namespace quillfern {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> Variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (!value || !*value) return std::nullopt;
  return fs::path(value);
}

}  // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide.c_str());
  if (!value) return std::nullopt;
  return BytesFromPath(fs::path(value));
}

std::vector<const char*> PlatformRVariables() {
  return {"R_USER", "USERPROFILE", "LOCALAPPDATA", "R_ARCH"};
}

fs::path UserRFolder() {
  // R_USER, else HOME, else the Documents folder, as R sets R_USER.
  for (const wchar_t* name : {L"R_USER", L"HOME"}) {
    if (std::optional<fs::path> folder = Variable(name)) return *folder;
  }
  if (std::optional<fs::path> profile = Variable(L"USERPROFILE"))
    return *profile / L"Documents";
  return {};
}

std::vector<fs::path> UserStartupFiles() {
  // R's user folder is R_USER, else HOME, else the Documents folder; R
  // reads .Renviron and .Rprofile from here first. All of them are
  // watched, which at worst asks R once more than needed.
  std::vector<fs::path> folders = {fs::path()};
  for (const wchar_t* name : {L"R_USER", L"HOME"}) {
    if (std::optional<fs::path> folder = Variable(name))
      folders.push_back(*folder);
  }
  if (std::optional<fs::path> profile = Variable(L"USERPROFILE"))
    folders.push_back(*profile / L"Documents");
  std::vector<fs::path> files;
  for (const fs::path& folder : folders) {
    files.push_back(folder / L".Renviron");
    files.push_back(folder / L".Rprofile");
  }
  for (const wchar_t* name :
       {L"R_ENVIRON_USER", L"R_PROFILE_USER", L"R_ENVIRON", L"R_PROFILE"}) {
    if (std::optional<fs::path> file = Variable(name)) files.push_back(*file);
  }
  return files;
}

}  // namespace quillfern
