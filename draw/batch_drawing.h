// Drawing a batch run's pictures at scale: only the cases whose pictures
// are not current are drawn, split over several R processes that each run
// DrawPictures on a script of whole cases; their outcomes are merged back
// into the order of the written script.
#ifndef QUILLFERN_DRAW_BATCH_DRAWING_H_
#define QUILLFERN_DRAW_BATCH_DRAWING_H_

#include <atomic>
#include <string>

#include "batch/batch_run.h"
#include "draw/drawing_run.h"

namespace quillfern {

struct BatchDrawOptions {
  DrawOptions draw;  // the Rscript of every process
  // R processes at most; 0 is one per processor core.
  unsigned jobs = 0;
  // Draws every picture, current or not.
  bool redraw = false;
};

// Draws the pictures of "batch", whose script RunBatch wrote to
// batch.scriptPath and which must still be there, unchanged. A case is
// drawn again unless every one of its pictures carries the fingerprint of
// what draws it now (its statements, the script's header and keep-going
// lines, the picture's size and name, the installed Kestrova package);
// once R has gone past a case none of whose statements failed, each of its
// pictures gets that fingerprint, when its file is still the one checked
// right after R closed it. When nothing is to be drawn, no R is started.
// The cases to draw are shared out over up to options.jobs R processes,
// each given whole cases in script order.
//
// The result is what one DrawPictures run over the script gives, in the
// script's order, with current pictures as drawn and unchanged; a picture
// counts as drawn only when a whole PNG of this run lies at the path the
// script names (its ExpectedPicture's folder and file), and R's output is
// kept up to DriverOutput::kMaxOutput for all processes together. Progress
// counts the pictures of all processes together (of those to draw), with
// each picture's place in the script and the time left once known, and is
// reported on the calling thread. Setting "cancel" ends every R process.
// Never throws.
DrawResult DrawBatchPictures(const BatchResult& batch,
                             const BatchDrawOptions& options,
                             const DrawProgressCallback& onProgress,
                             const std::atomic<bool>& cancel);

// About how many seconds are left once "done" of "expected" pictures are
// finished, "elapsedSeconds" after the first started: the time each picture
// took so far, times the pictures still to draw; 0 when none is left. -1
// while too little is known to tell (fewer than 3 pictures done, or less
// than 2 seconds gone).
int EstimateSecondsLeft(double elapsedSeconds, int done, int expected);

// "about 2 min left", "about 40 s left", "a few seconds left" for a
// DrawProgress::secondsLeft that is not -1; empty for -1.
std::string TimeLeftText(int secondsLeft);

// The drawer the dialogs draw a batch run with: current pictures are left
// alone and the rest is drawn on one R process per core.
class BatchPictureDrawer final : public PictureDrawer {
 public:
  explicit BatchPictureDrawer(BatchDrawOptions options = {})
      : options_(std::move(options)) {}
  DrawResult Draw(const std::string& scriptPath, int expectedPictures,
                  const DrawProgressCallback& onProgress,
                  const std::atomic<bool>& cancel) override {
    return DrawPictures(scriptPath, expectedPictures, options_.draw, onProgress,
                        cancel);
  }
  DrawResult DrawBatch(const BatchResult& batch, bool redraw,
                       const DrawProgressCallback& onProgress,
                       const std::atomic<bool>& cancel) override {
    BatchDrawOptions options = options_;
    options.redraw = options.redraw || redraw;
    return DrawBatchPictures(batch, options, onProgress, cancel);
  }
  void ChoosePictures(const PictureChoice& choice) override {
    options_.draw.picture = choice;
  }

 private:
  BatchDrawOptions options_;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRAW_BATCH_DRAWING_H_
