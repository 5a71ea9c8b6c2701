#include "rinstall/r_start.h"

#include <system_error>

#include "os/path_bytes.h"
#include "base/sha256.h"

namespace quillfern {

namespace fs = std::filesystem;

std::vector<const char*> RStartVariables() {
  std::vector<const char*> variables = {
      "R_HOME",     "R_LIBS",         "R_LIBS_USER", "R_LIBS_SITE",
      "R_ENVIRON",  "R_ENVIRON_USER", "R_PROFILE",   "R_PROFILE_USER",
      "HOME",       "LANG",           "LC_ALL",      "LC_CTYPE",
      "LC_COLLATE", "LC_NUMERIC",     "TZ",          "TMPDIR",
      "PATH"};
  for (const char* name : PlatformRVariables()) variables.push_back(name);
  return variables;
}

std::string KeptProcessKey(const std::string& rscript,
                           const PictureChoice& choice,
                           const std::vector<fs::path>& folders,
                           const std::string& version,
                           const std::string& caseFolder) {
  if (rscript.empty() || version.empty()) return {};
  std::string key =
      rscript + '\0' + std::string(PictureQualityWord(choice.quality)) + ' ' +
      std::string(PictureSizeWord(choice)) + '\0' + caseFolder + '\0';
  for (const fs::path& folder : folders) key += BytesFromPath(folder) + '\0';
  // R starts in the program's working folder.
  std::error_code error;
  key += BytesFromPath(fs::current_path(error)) + '\0';
  for (const char* name : RStartVariables()) {
    const std::optional<std::string> value = EnvironmentValue(name);
    key += std::string(name) + (value ? "=" + *value : std::string()) + '\0';
  }
  Sha256 digest;
  digest.Add(key);
  digest.Add(version);
  return digest.HexDigest();
}

}  // namespace quillfern
