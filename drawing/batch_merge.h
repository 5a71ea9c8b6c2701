// The merge of a batch drawing: one outcome from those of its R processes,
// in the order of the written script.
#ifndef QUILLFERN_DRAWING_BATCH_MERGE_H_
#define QUILLFERN_DRAWING_BATCH_MERGE_H_

#include <deque>
#include <vector>

#include "drawing/batch_plan.h"
#include "drawing/process_pool.h"
#include "driver/draw_outcome.h"
#include "picture/picture_choice.h"

namespace quillfern {

// One DrawResult from the processes' ("parts", in the order they started)
// for the cases of "work" (all the cases that draw pictures, in script
// order), "toDraw" of whose pictures were to be drawn: each picture's
// outcome in its place, a current case's as its stamp tells it; a picture
// drawn over by a later one of the same path is not there. The most
// telling status wins (a cancel, then what is missing, then a failure);
// the cases that ended their R are named, and when every process reached
// its end, the failures of all are told together. R's output is the
// processes', in order.
DrawResult Merge(const std::vector<CaseWork>& work,
                 const std::deque<Part>& parts, int toDraw,
                 PictureQuality quality);

}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_BATCH_MERGE_H_
