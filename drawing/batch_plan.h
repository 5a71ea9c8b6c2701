// The plan of a batch drawing: the cases that draw pictures, which of them
// are current, and the queue from which the R processes take the cases to
// draw, a whole case at a time, in script order.
#ifndef QUILLFERN_DRAWING_BATCH_PLAN_H_
#define QUILLFERN_DRAWING_BATCH_PLAN_H_

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "driver/draw_outcome.h"

namespace quillfern {

// A converted case that draws pictures.
struct CaseWork {
  const CaseOutcome* outcome = nullptr;
  std::size_t firstPicture = 0;    // its first picture's place in the script
  std::vector<std::string> paths;  // of its pictures, as bytes
  std::vector<std::string> fingerprints;  // empty when none can be made
  // Current: every picture carries the fingerprint of what draws it now;
  // "kept" is then each picture's outcome as its stamp tells it.
  bool current = false;
  std::vector<PictureOutcome> kept;
  std::string file;           // its section's file in the run's folder
  bool handedOut = false;     // a process took it
  std::size_t part = 0;       // the process that took it
  std::size_t partFirst = 0;  // its first picture's place in that process
};

// The cases of "batch" that draw pictures, in script order, each with
// where its pictures are written; false, with "error" set, when a case
// with pictures has no section in the script.
bool PlanCases(const BatchResult& batch, std::vector<CaseWork>* work,
               std::string* error);

// The cases still to draw, handed out one at a time, in script order, to
// whichever process asks first. Once closed, it hands out nothing more.
// Thread-safe.
class CaseQueue {
 public:
  explicit CaseQueue(std::vector<CaseWork*> cases);
  // The next case, or null when none is left or the queue is closed.
  CaseWork* Take();
  void Close();
  // The pictures of the cases still to be handed out (none once closed).
  int PicturesLeft();
  // The cases still to be handed out.
  std::size_t CasesLeft();

 private:
  std::mutex mutex_;
  const std::vector<CaseWork*> cases_;
  bool closed_ = false;
  std::size_t next_ = 0;
  int picturesLeft_ = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_BATCH_PLAN_H_
