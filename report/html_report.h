// The HTML report of a run: one self-contained file, no scripts and no
// outside resources, that lists every case file of the run with its status
// and its pictures.
#ifndef QUILLFERN_REPORT_HTML_REPORT_H_
#define QUILLFERN_REPORT_HTML_REPORT_H_

#include <string>

#include "batch/batch_run.h"
#include "review/folder_check.h"
#include "driver/draw_outcome.h"
#include "report/provenance.h"

namespace quillfern {

// The report's path for a script: the script's path with its extension
// replaced by ".html" ("Rcommands.R" gives "Rcommands.html").
std::string ReportPathFor(const std::string& scriptPath);

// The whole report. "draw" is null when R was not run: the report then
// lists the pictures that the script will make, or with "check" (a check
// run's) each picture as it lies, with its state, and those left over. It
// opens with "provenance" when given.
std::string ReportHtml(const BatchResult& batch, const DrawResult* draw,
                       const std::string& reportPath,
                       const RunProvenance* provenance = nullptr,
                       const FolderCheck* check = nullptr);

// Writes ReportHtml to "reportPath", replacing it only once complete.
// False with "*error" set when it cannot be written. Never throws.
bool WriteReport(const std::string& reportPath, const BatchResult& batch,
                 const DrawResult* draw, std::string* error,
                 const RunProvenance* provenance = nullptr,
                 const FolderCheck* check = nullptr);

}  // namespace quillfern

#endif  // QUILLFERN_REPORT_HTML_REPORT_H_
