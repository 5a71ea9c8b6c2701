#include <windows.h>

#include <cstdlib>
#include <random>
#include <system_error>

#include "os/path_bytes.h"
#include "rinstall/kestrova_version.h"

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

fs::path LibraryCacheFile() {
  // The user's own, not roaming: the answer belongs to this machine's R.
  if (std::optional<fs::path> local = Variable(L"LOCALAPPDATA"))
    return *local / L"Quillfern" / L"r-libraries";
  return {};
}

std::optional<std::string> ReadOwnFile(const fs::path& file,
                                       std::size_t longest) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return std::nullopt;
  std::FILE* in = _wfopen(file.c_str(), L"rb");
  if (!in) return std::nullopt;
  std::string text(longest + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);
  if (text.size() > longest) return std::nullopt;
  return text;
}

bool ReplaceOwnFile(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::mt19937_64 random(std::random_device{}());
  fs::path temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 10;
       ++attempt) {
    temporary =
        file.parent_path() / (L"." + file.filename().wstring() + L"." +
                              std::to_wstring(random() % 1000000000) + L".new");
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole =
      WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr) &&
      written == text.size();
  CloseHandle(handle);
  if (!whole || !MoveFileExW(temporary.c_str(), file.c_str(),
                             MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace quillfern
