// The outcome of a run as one JSON document, for pipelines that act on
// failures without reading the HTML report. docs/run.schema.json
// describes it; its schema_version changes only when a field changes
// meaning or goes away (new fields may appear at any time).
#ifndef QUILLFERN_REPORT_RUN_JSON_H_
#define QUILLFERN_REPORT_RUN_JSON_H_

#include <string>

#include "batch/batch_run.h"
#include "review/folder_check.h"
#include "driver/draw_outcome.h"
#include "report/provenance.h"

namespace quillfern {

inline constexpr int kRunJsonSchemaVersion = 1;

// The document, ending in a line feed. "draw" is null when R was not
// asked to draw. Texts that are not UTF-8 (names from a case file or the
// file system) carry U+FFFD for each byte that is not. Never throws; empty
// only when memory ran out.
// "exitStatus", when not negative, is the one the program ends with.
// "check" (a check run's, else null) gives each picture its state, and the
// document its "check" part.
std::string RunJson(const BatchResult& batch, const DrawResult* draw,
                    const RunProvenance& provenance, int exitStatus = -1,
                    const FolderCheck* check = nullptr);

// The status word of one picture: "drawn", "unchanged", "refused" (drawn
// the keep-going way), "not drawn" or "file error" (R reported an error
// and no picture was written).
const char* PictureStatusWord(const PictureOutcome& picture);

}  // namespace quillfern

#endif  // QUILLFERN_REPORT_RUN_JSON_H_
