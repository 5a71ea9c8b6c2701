// What every front end does once a run is over, in one order and once:
// the provenance completed from what the run reports, the report written,
// the JSON outcome made. The command line, the dialogs and the R package
// each call it.
#ifndef QUILLFERN_REPORT_AFTER_RUN_H_
#define QUILLFERN_REPORT_AFTER_RUN_H_

#include <functional>
#include <string>

#include "batch/batch_run.h"
#include "driver/drawing_run.h"
#include "report/provenance.h"
#include "review/folder_check.h"

namespace quillfern {

struct AfterRunRequest {
  std::string reportPath;  // empty: no report is written
  bool json = false;       // whether the JSON outcome is made
  // The exit status the JSON outcome names, given whether the report
  // asked for could not be written; none named when empty.
  std::function<int(bool reportFailed)> exitStatus;
  // A check run's findings (draw is then null): the report and the JSON
  // give each picture's state, and the provenance names the package that
  // would draw now.
  const FolderCheck* check = nullptr;
};

struct AfterRun {
  bool reportWritten = false;  // the report asked for, in full
  std::string reportError;     // when the report asked for was not written
  std::string json;            // when asked for; empty only when memory ran out
  int exitStatus = -1;         // as "exitStatus" gave it; -1 without one
};

// Completes "*provenance" (EndProvenance: it never starts R), then writes
// the report and makes the JSON outcome, both with that one provenance.
// "draw" is null when R was not asked to draw. Never throws.
AfterRun RecordRun(const BatchResult& batch, const DrawResult* draw,
                   const AfterRunRequest& request, RunProvenance* provenance);

}  // namespace quillfern

#endif  // QUILLFERN_REPORT_AFTER_RUN_H_
