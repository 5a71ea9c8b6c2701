#include "report/after_run.h"

#include <exception>

#include "report/html_report.h"
#include "report/run_json.h"

namespace quillfern {

AfterRun RecordRun(const BatchResult& batch, const DrawResult* draw,
                   const AfterRunRequest& request, RunProvenance* provenance) {
  AfterRun after;
  try {
    EndProvenance(batch, draw, provenance);
    if (!request.reportPath.empty()) {
      after.reportWritten = WriteReport(request.reportPath, batch, draw,
                                        &after.reportError, provenance);
    }
    if (request.exitStatus)
      after.exitStatus = request.exitStatus(!request.reportPath.empty() &&
                                            !after.reportWritten);
    if (request.json)
      after.json = RunJson(batch, draw, *provenance, after.exitStatus);
  } catch (const std::exception&) {
    // Out of memory: what was done stands.
  }
  return after;
}

}  // namespace quillfern
