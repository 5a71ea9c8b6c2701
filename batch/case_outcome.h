// The outcome of one case-list entry as the report shows it: where the file
// is, whether it converted, and the pictures its statements draw.
#ifndef QUILLFERN_BATCH_CASE_OUTCOME_H_
#define QUILLFERN_BATCH_CASE_OUTCOME_H_

#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "batch/case_paths.h"

namespace quillfern {

// "entry" is the case-list line (a bare name, or a full path below
// "folderPath" when "includeSubdirectories" is set); the rest is what
// ConvertCaseFile gave for it, and "paths" the names the script gives the
// case. "paths", "statements" and "pedigreeNames" are looked at only when
// "converted" is true. Looks at the file system only to tell
// whether an unconverted listing-file entry names a real file.
CaseOutcome MakeCaseOutcome(const std::string& folderPath,
                            const std::string& entry,
                            bool includeSubdirectories, bool converted,
                            bool isDvi, const Rejection& rejection,
                            const CasePaths& paths, std::string_view statements,
                            const std::vector<std::string>& pedigreeNames);

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_CASE_OUTCOME_H_
