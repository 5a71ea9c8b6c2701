#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "os/path_bytes.h"
#include "rinstall/rscript_location.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

std::wstring EnvironmentVariable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

// The bytes of "path" when it names a program; empty otherwise, also when
// the code page cannot hold its name.
std::string ProgramBytes(const fs::path& path) {
  const std::string bytes = BytesFromPath(path);
  return IsProgram(bytes) ? bytes : std::string();
}

std::wstring RegistryInstallPath(HKEY root, const wchar_t* key) {
  DWORD size = 0;
  if (RegGetValueW(root, key, L"InstallPath", RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS ||
      size == 0) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key, L"InstallPath", RRF_RT_REG_SZ, nullptr,
                   value.data(), &size) != ERROR_SUCCESS) {
    return {};
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

std::string RscriptBelow(const fs::path& home) {
  for (const wchar_t* relative :
       {L"bin\\Rscript.exe", L"bin\\x64\\Rscript.exe"}) {
    std::string found = ProgramBytes(home / relative);
    if (!found.empty()) return found;
  }
  return {};
}

// Version order of folder names such as "R-4.3.2" and "R-4.10.0": runs of
// digits compare as numbers.
bool VersionLess(const std::wstring& a, const std::wstring& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::iswdigit(a[i]) && std::iswdigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::iswdigit(a[ei])) ++ei;
      while (ej < b.size() && std::iswdigit(b[ej])) ++ej;
      std::wstring na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      na.erase(0, std::min(na.find_first_not_of(L'0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of(L'0'), nb.size()));
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

const char* InstallRAdvice() {
  return "Install R for Windows from CRAN (cran.r-project.org), "
         "then the Kestrova package in R (install.packages(\"Kestrova\")), "
         "and try again.";
}

bool IsProgram(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(PathFromBytes(path), ec);
}

std::string FindRscript() {
  const std::wstring pathVariable = EnvironmentVariable(L"PATH");
  std::size_t start = 0;
  while (start <= pathVariable.size()) {
    std::size_t end = pathVariable.find(L';', start);
    if (end == std::wstring::npos) end = pathVariable.size();
    std::wstring folder = pathVariable.substr(start, end - start);
    folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
    if (!folder.empty() && fs::path(folder).is_absolute()) {
      std::string found = ProgramBytes(fs::path(folder) / L"Rscript.exe");
      if (!found.empty()) return found;
    }
    start = end + 1;
  }

  // R's installer records the R it installed last.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const wchar_t* key :
         {L"SOFTWARE\\R-core\\R64", L"SOFTWARE\\R-core\\R"}) {
      const std::wstring home = RegistryInstallPath(root, key);
      if (home.empty()) continue;
      std::string found = RscriptBelow(home);
      if (!found.empty()) return found;
    }
  }

  // Without registry keys: the newest R under Program Files.
  for (const wchar_t* variable : {L"ProgramFiles", L"ProgramW6432"}) {
    const std::wstring programFiles = EnvironmentVariable(variable);
    if (programFiles.empty()) continue;
    std::vector<std::wstring> versions;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(programFiles) / L"R", ec), end;
         !ec && it != end; it.increment(ec)) {
      const std::wstring name = it->path().filename().wstring();
      if (name.rfind(L"R-", 0) == 0) versions.push_back(name);
    }
    std::sort(versions.begin(), versions.end(), VersionLess);
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
      std::string found = RscriptBelow(fs::path(programFiles) / L"R" / *it);
      if (!found.empty()) return found;
    }
  }
  return {};
}

}  // namespace quillfern
