#include "rinstall/r_start.h"

#include <iterator>
#include <system_error>
#include <utility>

#include "base/sha256.h"
#include "os/path_bytes.h"
#include "rinstall/rscript_location.h"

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

namespace {

// Whether "path" is "folder" or lies below it, both as they are on the
// disk (links resolved).
bool LiesIn(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path there = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path in = fs::weakly_canonical(folder, error);
  if (error || in.empty()) return false;
  auto a = there.begin();
  for (auto b = in.begin(); b != in.end(); ++b, ++a) {
    // A trailing separator gives an empty last part.
    if (b->empty() && std::next(b) == in.end()) break;
    if (a == there.end() || *a != *b) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> RStartEnvironment(const std::string& caseFolder) {
  std::vector<std::string> changes;
  if (caseFolder.empty()) return changes;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (error || !LiesIn(here, PathFromBytes(caseFolder))) return changes;
  const fs::path user = UserRFolder();
  for (const auto& [variable, name] :
       {std::pair{"R_ENVIRON_USER", ".Renviron"},
        std::pair{"R_PROFILE_USER", ".Rprofile"}}) {
    // Named by the user: R reads that one and no other.
    if (EnvironmentValue(variable)) continue;
    // The user's own, even when the user's R folder is the working folder
    // (the case folder is then the user's own too); R reads none when the
    // variable is empty.
    const fs::path own = user.empty() ? fs::path() : user / name;
    const bool exists = !own.empty() && fs::is_regular_file(own, error);
    changes.push_back(std::string(variable) + "=" +
                      (exists ? BytesFromPath(own) : std::string()));
  }
  return changes;
}

RStart DecideRStart(const std::string& given, const std::string& caseFolder) {
  RStart start;
  start.rscript = given.empty() ? FindRscript() : given;
  start.environment = RStartEnvironment(caseFolder);
  return start;
}

std::string KeptProcessKey(const RStart& start, const PictureChoice& choice,
                           const std::vector<fs::path>& folders,
                           const std::string& version,
                           const std::string& caseFolder) {
  if (start.rscript.empty() || version.empty()) return {};
  std::string key =
      start.rscript + '\0' + std::string(PictureQualityWord(choice.quality)) +
      ' ' + std::string(PictureSizeWord(choice)) + '\0' + caseFolder + '\0';
  for (const std::string& change : start.environment) key += change + '\0';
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
