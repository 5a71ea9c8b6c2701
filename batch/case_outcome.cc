#include "batch/case_outcome.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "batch/case_paths.h"
#include "batch/folder_listing.h"
#include "batch/script_text.h"
#include "os/path_bytes.h"
#include "casefile/r_text.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// The native separator may be a wide character; the cast lets it be compared with the bytes of the
// path strings.
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// "entry" relative to "folderPath", with "/" between names; "entry" itself
// when it does not lie below the folder.
std::string RelativePath(const std::string& folderPath,
                         const std::string& entry, bool includeSubdirectories) {
  if (!includeSubdirectories) return entry;
  // Trailing separators go, but a lone "/" stays, since stripping it would leave no folder at all.
  std::string folder = folderPath;
  while (folder.size() > 1 && folder.back() == kSeparator) folder.pop_back();
  // The listing names every file by the folder's path and the names below
  // it, so the common case needs no look at the file system: working out
  // an absolute path for each of many thousand entries costs as much as
  // converting them.
  if (entry.size() > folder.size() + 1 && entry.starts_with(folder) &&
      entry[folder.size()] == kSeparator) {
    // With folder "/data/cases", the entry "/data/cases/a/b.kvr" gives "a/b.kvr".
    std::string path = entry.substr(folder.size() + 1);
    if (kSeparator != '/')
      std::replace(path.begin(), path.end(), kSeparator, '/');
    // With a ".." step the shared prefix does not prove that the entry lies below the folder, so
    // the path comparison below decides.
    if (!path.starts_with("../") && path.find("/../") == std::string::npos)
      return path;
  }
  std::error_code ec;
  const fs::path base = fs::absolute(PathFromBytes(folder), ec);
  if (ec) return entry;
  const fs::path relative =
      PathFromBytes(entry).lexically_relative(base.lexically_normal());
  // Empty means the two have no common base, such as a relative entry against the absolute folder;
  // a leading ".." means the entry lies outside.
  if (relative.empty() || *relative.begin() == "..") return entry;
  std::string path;
  for (const fs::path& name : relative) {
    if (!path.empty()) path += '/';
    path += BytesFromPath(name);
  }
  return path;
}

}  // namespace

bool IsListingFileEntry(const std::string& folderPath, const std::string& entry,
                        bool includeSubdirectories) {
  if (RelativePath(folderPath, entry, includeSubdirectories) !=
      kListingFileName)
    return false;
  const fs::path file = includeSubdirectories
                            ? PathFromBytes(entry)
                            : PathFromBytes(folderPath) / PathFromBytes(entry);
  std::error_code ec;
  return fs::symlink_status(file, ec).type() == fs::file_type::not_found;
}

CaseOutcome MakeCaseOutcome(const std::string& folderPath,
                            const std::string& entry,
                            bool includeSubdirectories,
                            const Rejection& rejection, const CasePaths& paths,
                            const CaseContent* content) {
  const bool converted = content != nullptr;
  CaseOutcome outcome;
  outcome.path = RelativePath(folderPath, entry, includeSubdirectories);
  outcome.converted = converted;
  outcome.rejection = rejection;
  if (!converted) {
    outcome.listingFile =
        IsListingFileEntry(folderPath, entry, includeSubdirectories);
    return outcome;
  }
  const bool isDvi = content->isDvi();
  outcome.isDvi = isDvi;
  outcome.pedigreeCount = content->pedigreeCount();
  const std::string folder = PictureFolder(paths, isDvi);
  // Made while the case's content is held: a list grown by doubling would
  // hold the old and the new list at once, up to half of it unused, which
  // for a DVI case of many families is most of the run's peak memory.
  outcome.pictures.reserve(outcome.pedigreeCount);
  if (isDvi) {
    // Each family's picture is named after the family alone.
    for (std::size_t i = 0; i < outcome.pedigreeCount; ++i) {
      const std::string_view title = content->familyTitle(i);
      ExpectedPicture& picture = outcome.pictures.emplace_back();
      picture.missingPersonLinksDisagree = content->familyLinksDisagree(i);
      picture.folder = folder;
      picture.file = PictureFileName(title) + ".png";
      picture.title = title;
    }
    return outcome;
  }
  const std::vector<std::string>& pedigreeNames = content->pedigreeNames();
  for (const std::string& name : pedigreeNames) {
    ExpectedPicture picture;
    picture.folder = folder;
    picture.title = PedigreePictureTitle(name);
    picture.file = PedigreePictureFile(paths.fileBase, picture.title);
    outcome.pictures.push_back(std::move(picture));
  }
  return outcome;
}

}  // namespace quillfern
