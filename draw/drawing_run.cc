#include "draw/drawing_run.h"

namespace quillfern {

DrawResult DrawPictures(const std::string&, int, const DrawOptions&,
                        const DrawProgressCallback&,
                        const std::atomic<bool>&) {
  DrawResult result;
  result.status = DrawStatus::kRMissing;
  result.message = "Drawing with R is not available in this build.";
  return result;
}

}  // namespace quillfern
