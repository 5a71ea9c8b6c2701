// Where the pictures of one converted case file go and what they are named
// after, derived from the case list entry alone.
#ifndef QUILLFERN_BATCH_CASE_PATHS_H_
#define QUILLFERN_BATCH_CASE_PATHS_H_

#include <string>
#include <string_view>

namespace quillfern {

struct CasePaths {
  // The folder that holds the case file, with every separator written as
  // "/" so that R reads it the same on every platform.
  std::string caseFolder;
  // The case file's name less its last four characters (the extension,
  // which the case list filter has already checked).
  std::string fileBase;
};

// "entry" is a line of the case list: a bare file name in "folderPath" when
// "includeSubdirectories" is false, a full path when it is true.
// "separator" is the platform's path separator. A "folderPath" that already
// ends in the separator gets a second one, which only shows in "caseFolder"
// as a trailing "/". Pure: looks at no file.
CasePaths SplitCasePath(std::string_view folderPath, std::string_view entry,
                        bool includeSubdirectories, char separator);

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_CASE_PATHS_H_
