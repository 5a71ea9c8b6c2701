// Drawing a batch run's pictures at scale: only the cases whose pictures
// are not current are drawn, handed out a whole case at a time to as many
// R processes as pay for their start; their outcomes are merged back into
// the order of the written script.
#ifndef QUILLFERN_DRAWING_BATCH_DRAWING_H_
#define QUILLFERN_DRAWING_BATCH_DRAWING_H_

#include <atomic>
#include <string>

#include "batch/batch_run.h"
#include "drawing/pace.h"
#include "drawing/picture_drawer.h"
#include "driver/drawing_run.h"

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
// One R process starts at once; each asks for the next whole case, in
// script order, when done with the last, and another (up to options.jobs)
// is started only when the cases left are worth more than its start-up,
// both as measured in the run. A case that ends its R process fails alone:
// a fresh process takes the cases after it (see RunPool).
//
// The result is what one R process drawing the whole script gives, in the
// script's order, with current pictures as drawn and unchanged; a picture
// counts as drawn only when a whole PNG of this run lies at the path the
// script names (its ExpectedPicture's folder and file), and R's output is
// kept up to DriverOutput::kMaxOutput for all processes together. Progress
// counts the pictures of all processes together (of those to draw), with
// each picture's place in the script and the time left once known, and is
// reported on the calling thread. Setting "cancel" ends every R process.
//
// With "warm", the first R process is the one kept there, when it was
// started for what this run would start one for, and it is kept there
// idle once it has drawn its share without a failure (see WarmR); a kept
// process that may not draw this run is ended. The outcomes, pictures and
// R's output are those of a run with a fresh process. Never throws.
DrawResult DrawBatchPictures(const BatchResult& batch,
                             const BatchDrawOptions& options,
                             const DrawProgressCallback& onProgress,
                             const std::atomic<bool>& cancel,
                             WarmR* warm = nullptr);

// The drawer the dialogs draw a batch run with: current pictures are left
// alone and the rest is drawn on up to one R process per core. One R
// process is kept idle between its batch drawings, so that drawing again
// after an edit does not wait for R to start; it is ended with the drawer.
class BatchPictureDrawer final : public PictureDrawer {
 public:
  explicit BatchPictureDrawer(BatchDrawOptions options = {})
      : options_(std::move(options)) {}
  DrawResult DrawBatch(const BatchResult& batch, bool redraw,
                       const DrawProgressCallback& onProgress,
                       const std::atomic<bool>& cancel) override {
    BatchDrawOptions options = options_;
    options.redraw = options.redraw || redraw;
    return DrawBatchPictures(batch, options, onProgress, cancel, &warm_);
  }
  void ChoosePictures(const PictureChoice& choice) override {
    options_.draw.picture = choice;
  }
  // The R process kept between drawings.
  WarmR& warm() { return warm_; }

 private:
  BatchDrawOptions options_;
  WarmR warm_;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_BATCH_DRAWING_H_
