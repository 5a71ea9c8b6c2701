// Running R on a written command script: finding Rscript, checking that the
// Kestrova package loads, drawing with keep-going behaviour, progress picture
// by picture, and cancelling.
#ifndef QUILLFERN_DRAW_DRAWING_RUN_H_
#define QUILLFERN_DRAW_DRAWING_RUN_H_

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"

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
};

using DrawProgressCallback = std::function<void(const DrawProgress&)>;

enum class DrawStatus {
  kDone,            // R ran the script to its end
  kRMissing,        // no Rscript found; nothing was run
  kPackageMissing,  // R runs but the Kestrova package does not load
  kRFailed,         // R ended with an error or a failure status
  kCancelled,       // cancelled; R was ended and no process is left
};

// One png() call of the script, in script order: the n-th entry belongs to
// the n-th expected picture of the batch run (cases in listing order, each
// case's pictures in order).
struct PictureOutcome {
  std::string file;     // the picture's file name, as png() writes it
  bool drawn = false;   // the PNG file was closed by dev.off()
  bool refused = false; // the package refused it; drawn by the keep-going way
  std::string reason;   // R's reason for a refusal
  // How a refused pedigree was drawn instead: true, as its persons without
  // links; false, as the reason in words.
  bool personsOnly = false;
  std::string error;  // an R error in this picture's statements, if any
  // The picture was current, so it was not drawn again (drawn is true:
  // the file is there).
  bool unchanged = false;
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
};

struct DrawOptions {
  // Rscript to run. Empty: look on the PATH, and on Windows also where R's
  // installer registers it.
  std::string rscript;
};

// Runs "scriptPath" in R with keep-going behaviour, whether or not the
// script carries the keep-going lines, and never lets it reach
// install.packages. "onProgress" is called on the calling thread as each
// picture starts and ends. Setting "cancel" ends R promptly (status
// kCancelled). No shell is involved: no name in the script or its path can
// become a command. Never throws.
DrawResult DrawPictures(const std::string& scriptPath, int expectedPictures,
                        const DrawOptions& options,
                        const DrawProgressCallback& onProgress,
                        const std::atomic<bool>& cancel);

// The seam the front ends draw through, so that their tests can give a fake.
class PictureDrawer {
 public:
  virtual ~PictureDrawer() = default;
  virtual DrawResult Draw(const std::string& scriptPath, int expectedPictures,
                          const DrawProgressCallback& onProgress,
                          const std::atomic<bool>& cancel) = 0;

  // Draws the pictures of a batch run's written script. By default the
  // whole script in one go with Draw(); a drawer that can leave current
  // pictures alone and draw on several processes does better.
  virtual DrawResult DrawBatch(const BatchResult& batch,
                               const DrawProgressCallback& onProgress,
                               const std::atomic<bool>& cancel) {
    std::size_t expected = 0;
    for (const CaseOutcome& outcome : batch.cases)
      expected += outcome.pictures.size();
    return Draw(batch.scriptPath, static_cast<int>(expected), onProgress,
                cancel);
  }
};

// The drawer that runs R through DrawPictures.
class RPictureDrawer final : public PictureDrawer {
 public:
  explicit RPictureDrawer(DrawOptions options = {})
      : options_(std::move(options)) {}
  DrawResult Draw(const std::string& scriptPath, int expectedPictures,
                  const DrawProgressCallback& onProgress,
                  const std::atomic<bool>& cancel) override {
    return DrawPictures(scriptPath, expectedPictures, options_, onProgress,
                        cancel);
  }

 private:
  DrawOptions options_;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRAW_DRAWING_RUN_H_
