// The seam the front ends draw a batch run's pictures through, so that
// their tests can give a fake; BatchPictureDrawer (batch_drawing.h) is the
// drawer that runs R.
#ifndef QUILLFERN_DRAWING_PICTURE_DRAWER_H_
#define QUILLFERN_DRAWING_PICTURE_DRAWER_H_

#include <atomic>

#include "batch/batch_run.h"
#include "driver/draw_outcome.h"
#include "picture/picture_choice.h"

namespace quillfern {

class PictureDrawer {
 public:
  virtual ~PictureDrawer() = default;

  // Draws the pictures of a batch run's written script, leaving current
  // pictures alone unless "redraw" asks for every picture.
  virtual DrawResult DrawBatch(const BatchResult& batch, bool redraw,
                               const DrawProgressCallback& onProgress,
                               const std::atomic<bool>& cancel) = 0;

  // How the drawings from now on draw their pictures. Called between
  // drawings, never during one.
  virtual void ChoosePictures(const PictureChoice& choice) = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_PICTURE_DRAWER_H_
