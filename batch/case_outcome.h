// The outcome of one case-list entry as the report shows it: where the file
// is, whether it converted, and the pictures its statements draw.
#ifndef QUILLFERN_BATCH_CASE_OUTCOME_H_
#define QUILLFERN_BATCH_CASE_OUTCOME_H_

#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/case_paths.h"
#include "convert/case_file.h"

namespace quillfern {

// Whether the case-list line "entry" is the listing's own entry
// ("fileNames.txt" in the chosen folder) and no file of that name is
// there: it keeps its place in the numbering but names no file of the
// user's.
bool IsListingFileEntry(const std::string& folderPath, const std::string& entry,
                        bool includeSubdirectories);

// "entry" is the case-list line (a bare name, or a full path below
// "folderPath" when "includeSubdirectories" is set); "content" is the case
// as ReadCaseFile read it and "paths" the names the script gives it, or null
// (and "paths" unused) when the entry did not convert, and "rejection" then
// says why. Looks at the file system only to tell whether an unconverted
// listing-file entry names a real file.
CaseOutcome MakeCaseOutcome(const std::string& folderPath,
                            const std::string& entry,
                            bool includeSubdirectories,
                            const Rejection& rejection, const CasePaths& paths,
                            const CaseContent* content);

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_CASE_OUTCOME_H_
