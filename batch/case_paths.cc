/*
 * Turns a case list entry into the folder of the case file and its base name: the entry is first
 * made a full path, then cut at its last separator.
 */
#include "batch/case_paths.h"

namespace quillfern {

CasePaths SplitCasePath(std::string_view folderPath, std::string_view entry,
                        bool includeSubdirectories, char separator) {
  std::string filePath;
  if (includeSubdirectories) {
    filePath = entry;
  } else {
    filePath.reserve(folderPath.size() + 1 + entry.size());
    filePath += folderPath;
    filePath += separator;
    filePath += entry;
  }

  const std::size_t k = filePath.rfind(separator);
  const std::size_t nameStart = k == std::string::npos ? 0 : k + 1;

  CasePaths paths;
  if (k != std::string::npos) {
    paths.caseFolder = filePath.substr(0, k);
    for (char& c : paths.caseFolder) {
      if (c == separator) c = '/';
    }
  }
  const std::size_t nameLength = filePath.size() - nameStart;
  // A name of four characters or fewer leaves the base empty: "abc" has nothing before an
  // extension.
  if (nameLength > 4)
    paths.fileBase = filePath.substr(nameStart, nameLength - 4);
  return paths;
}

}  // namespace quillfern
