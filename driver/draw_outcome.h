// What a drawing run tells of itself: its progress, picture by picture,
// and its outcome, with each picture's. The front ends read these; the
// run's workings are elsewhere.
#ifndef QUILLFERN_DRIVER_DRAW_OUTCOME_H_
#define QUILLFERN_DRIVER_DRAW_OUTCOME_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "picture/left_over.h"
#include "picture/picture_outcome.h"

namespace quillfern {

struct DrawProgress {
  int done = 0;         // pictures finished
  int expected = 0;     // pictures the script will draw
  std::string current;  // file name of the picture being drawn, e.g.
                        // "Paternity 2019-004 - H1- Per Aas is the father.png"
  // The picture's place among all the pictures of the batch run's script,
  // from 0, when the drawer knows it; else -1.
  int index = -1;
  // About how many seconds the drawing has left, once that can be
  // estimated; else -1.
  int secondsLeft = -1;
  // The case file of the picture being drawn, as the batch run lists it,
  // when the drawer knows it.
  std::string caseFile = {};
  // Pictures that were current and are not drawn again ("expected" leaves
  // them out), once the drawer knows; else -1.
  int unchanged = -1;
};

using DrawProgressCallback = std::function<void(const DrawProgress&)>;

enum class DrawStatus {
  kDone,            // R ran the script to its end
  kRMissing,        // no Rscript found; nothing was run
  kPackageMissing,  // R runs but the Kestrova package does not load
  kRFailed,         // R ended with an error or a failure status
  kCancelled,       // cancelled; R was ended and no process is left
};

struct DrawResult {
  DrawStatus status = DrawStatus::kDone;
  // One line for the user when status is not kDone; for kRMissing and
  // kPackageMissing it names what to install.
  std::string message;
  int exitCode = 0;  // R's exit status, when R ran
  std::vector<PictureOutcome> pictures;
  std::string rOutput;  // everything R wrote, for the report
  // What R told of itself as it started (empty when no R ran or it did not
  // say): its version, e.g. "4.2.2", and the Kestrova package's version
  // with those of the packages it needs, as (name, version), Kestrova
  // first.
  std::string rVersion;
  std::vector<std::pair<std::string, std::string>> packageVersions;
  // The version of the Kestrova package that R loads from its library
  // folders, as its DESCRIPTION says, e.g. "1.0.3": known also when every
  // picture was current and no R started. Empty when it was not found.
  std::string installedKestrova;
  // Pictures in the run's picture folders that no picture of the run's is
  // any more (a batch drawing finds them; they are never deleted).
  std::vector<LeftOverPicture> leftOver;
  // The font the pictures are drawn with and its file's digest, as
  // PictureFontText says them; empty when no batch drawing named it.
  std::string pictureFont;
};

// A run that drew nothing: "status" and the line that tells the user why.
inline DrawResult FailedDraw(DrawStatus status, std::string message) {
  DrawResult result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

// A run cancelled before any R drew.
inline DrawResult CancelledDraw() {
  return FailedDraw(DrawStatus::kCancelled, "The drawing run was cancelled.");
}

}  // namespace quillfern

#endif  // QUILLFERN_DRIVER_DRAW_OUTCOME_H_
