// Where a run's pictures came from: the software that drew them, when, on
// what, asked how, and the exact bytes of every case file. The report and
// the JSON outcome both open with it.
#ifndef QUILLFERN_REPORT_PROVENANCE_H_
#define QUILLFERN_REPORT_PROVENANCE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "driver/draw_outcome.h"

namespace quillfern {

struct CaseFileDigest {
  std::string path;   // as the run lists it: relative to the chosen folder
  bool read = false;  // false: the file could not be read when digested
  std::uintmax_t size = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

struct RunProvenance {
  std::string quillfernVersion;
  // "started": R ran and told its version; "not started": no R was needed
  // or none was found; "unknown": R ran but did not tell.
  std::string rState = "not started";
  std::string rVersion;
  // Kestrova first, then the packages it draws through, as R told them;
  // where R did not run, the Kestrova package's version from its
  // DESCRIPTION, when one is found.
  std::vector<std::pair<std::string, std::string>> packageVersions;
  std::string operatingSystem;
  // The font the pictures were drawn with and its file's SHA-256, e.g.
  // "DejaVu Sans, DejaVuSans.ttf SHA-256 <64 hex digits>"; empty when
  // nothing was drawn.
  std::string font;
  std::string started;  // UTC, e.g. "2026-12-16T23:10:05Z"
  std::string ended;
  std::string command;  // the command line, or the dialog's choices
  std::vector<CaseFileDigest> caseFiles;
};

// The start of a run's provenance: the version, the system and the time.
RunProvenance BeginProvenance(std::string command);

// The rest once the run is over: when the run began (RunBatch's
// "started", after any save prompt), the time it ended, what R and the
// packages told (or, where R did not start, the package's version the
// drawing found), and the digest of every listed case file that
// conversion took from the bytes it read. "draw" is null when R was not
// asked to draw. Writes down what the run reports: never starts R, and
// reads again only a case file that conversion never read. Never throws.
void EndProvenance(const BatchResult& batch, const DrawResult* draw,
                   RunProvenance* provenance);

}  // namespace quillfern

#endif  // QUILLFERN_REPORT_PROVENANCE_H_
