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
    const FolderCheck* check = request.check;
    if (check && provenance->packageVersions.empty() &&
        !check->packageVersion.empty())
      provenance->packageVersions.emplace_back("Kestrova",
                                               check->packageVersion);
    if (!request.reportPath.empty()) {
      after.reportWritten = WriteReport(request.reportPath, batch, draw,
                                        &after.reportError, provenance, check);
    }
    if (request.exitStatus)
      after.exitStatus = request.exitStatus(!request.reportPath.empty() &&
                                            !after.reportWritten);
    if (request.json)
      after.json = RunJson(batch, draw, *provenance, after.exitStatus, check);
  } catch (const std::exception&) {
    // Out of memory: what was done stands.
  }
  return after;
}

}  // namespace quillfern
