// A drawing run started from an R session: R draws in processes of its
// own, on a worker thread, while the session's thread shows the progress
// and watches for the user's interrupt.
#ifndef QUILLFERN_RPKG_DRAWING_SESSION_H_
#define QUILLFERN_RPKG_DRAWING_SESSION_H_

#include <cpp11.hpp>
#include <functional>
#include <string>

#include "batch/batch_run.h"
#include "draw/drawing_run.h"

namespace quillfern {

// What kvr_draw() was asked beyond the batch run itself.
struct DrawingChoices {
  unsigned jobs = 0;    // 0: the core's default
  bool redraw = false;  // draw every picture, changed or not
};

// Where `jobs` and `redraw` reach the core: the one place to change when
// the drawing run can draw on several R processes and leave the pictures of
// unchanged cases alone. Today `jobs` sets the threads that read the case
// files; every picture is drawn anew, by one R process, whatever `redraw`.
void ApplyDrawingChoices(const DrawingChoices& choices, BatchOptions* batch,
                         DrawOptions* draw);

// Whether the run left "picture" as it was because its case had not
// changed; false until the drawing run can tell.
bool PictureUnchanged(const PictureOutcome& picture);

// Runs DrawPictures on a worker thread. "onProgress" is called on the
// calling thread (the only one that may call R) with the latest progress.
// An interrupt of the session, or an R error raised by "onProgress", ends
// every R process of the run before it goes on unwinding the session.
DrawResult DrawFromSession(
    const std::string& scriptPath, int expectedPictures,
    const DrawOptions& options,
    const std::function<void(const DrawProgress&)>& onProgress);

// The cases table's columns of "batch" (see BatchList) with what became of
// each file's pictures: "drawn", "refused", "refusal_reason", "unchanged";
// and "draw_status", "draw_message".
cpp11::writable::list DrawList(const BatchResult& batch,
                               const DrawResult& draw);

}  // namespace quillfern

#endif  // QUILLFERN_RPKG_DRAWING_SESSION_H_
