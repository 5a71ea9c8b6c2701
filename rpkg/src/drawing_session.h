// A drawing run started from an R session: R draws in processes of its
// own, on a worker thread, while the session's thread shows the progress
// and watches for the user's interrupt.
#ifndef QUILLFERN_RPKG_DRAWING_SESSION_H_
#define QUILLFERN_RPKG_DRAWING_SESSION_H_

#include <cpp11.hpp>
#include <functional>
#include <string>

#include "batch/batch_run.h"
#include "drawing/batch_drawing.h"
#include "driver/drawing_run.h"

namespace quillfern {

// Draws the pictures of "batch" with DrawBatchPictures on a worker thread:
// only cases whose pictures are not current, over options.jobs R
// processes. "onProgress" is called on the calling thread (the only one
// that may call R) with the latest progress. An interrupt of the session,
// or an R error raised by "onProgress", ends every R process of the run
// before it goes on unwinding the session.
DrawResult DrawFromSession(
    const BatchResult& batch, const BatchDrawOptions& options,
    const std::function<void(const DrawProgress&)>& onProgress);

// The cases table's columns of "batch" (see BatchList) with what became of
// each file's pictures: "drawn", "refused", "refusal_reason", "unchanged";
// "draw_status", "draw_message"; and "pictures", the columns of a table
// with one row per picture (see pictures_table() in R/draw.R).
cpp11::writable::list DrawList(const BatchResult& batch,
                               const DrawResult& draw);

}  // namespace quillfern

#endif  // QUILLFERN_RPKG_DRAWING_SESSION_H_
