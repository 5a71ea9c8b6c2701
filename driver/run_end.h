// How one R process's run ended, decided from what R did: cancelled, the
// package missing, R stopped early, statements failed, pictures missing,
// or done.
#ifndef QUILLFERN_DRIVER_RUN_END_H_
#define QUILLFERN_DRIVER_RUN_END_H_

#include <string>

#include "driver/draw_outcome.h"

namespace quillfern {

// What is known of a run once R has ended (or been ended).
struct RunEnd {
  bool cancelled = false;
  bool packageMissing = false;  // R said the package does not load
  // R's reason when the package is installed but does not load.
  std::string packageLoadError;
  int exitCode = 0;
  bool reachedEnd = false;      // R said it ran the script's last statement
  bool pictureStarted = false;  // R started at least one picture
  int errors = 0;               // statements that failed
  std::string firstError;
  int drawn = 0;     // pictures counted as drawn
  int expected = 0;  // pictures the run was to draw
};

struct EndStatus {
  DrawStatus status = DrawStatus::kDone;
  std::string message;  // for the user, unless kDone
};

// The status of a run of the Rscript at "rscript": a cancel wins; then the
// package missing (R said so, or ended with the driver's status for it
// before any picture and before the end), told apart from a package that
// is installed and does not load, with R's reason; then R stopping before the
// script's end or with a failure status; then failed statements; then
// pictures missing although R said it reached the end (no success,
// whatever R's exit status); else done.
EndStatus DecideEnd(const RunEnd& end, const std::string& rscript);

// The messages of a run in which R reached the script's end, for one
// process or for all of a drawing's together.
std::string StatementErrorsMessage(int errors, const std::string& first);
std::string PicturesNotDrawnMessage(int missing, int expected);

}  // namespace quillfern

#endif  // QUILLFERN_DRIVER_RUN_END_H_
