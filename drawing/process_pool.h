// The R processes of a batch drawing: they take the cases of one queue,
// a whole case at a time, as many of them running at once as pay for
// their start, and a fresh one takes over from one that a case ended.
// What starts an R process is behind ProcessStarter, so that the pool's
// rules can be run without R.
#ifndef QUILLFERN_DRAWING_PROCESS_POOL_H_
#define QUILLFERN_DRAWING_PROCESS_POOL_H_

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "drawing/batch_plan.h"
#include "driver/draw_outcome.h"
#include "driver/drawing_run.h"

namespace quillfern {

// One R process and the cases it took, in the order it took them (script
// order). Its lists are its own thread's while it runs.
struct Part {
  std::vector<CaseWork*> cases;
  std::vector<int> pictureIndex;   // the script place of its n-th picture
  std::vector<std::string> paths;  // where its n-th picture is written
  DrawResult result;
  // How its R ended.
  bool reachedEnd = false;
  int errors = 0;
  std::string firstError;
  // It ended before its script's end while drawing its last case (not
  // cancelled): that case ended it.
  bool endedInCase = false;
};

// Starts and runs one R process of a batch drawing.
class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Runs one R process to its end, on the calling thread: the script's
  // header, then each section "pictures" hands out when R asks, until it
  // hands out the closing lines; as DrawScriptPictures() does, telling
  // "pictures" of each case's end and of R's, and each picture's start
  // and end to "onProgress". "stop" ends R at once. "warm" is given to
  // the first process when a process may be kept.
  virtual DrawResult Run(ScriptPictures& pictures,
                         const DrawProgressCallback& onProgress,
                         const std::atomic<bool>& stop, WarmUse* warm) = 0;
};

// The starter of real R processes: each runs the script's header at
// "header" (whose folder holds the sections) with "options".
class RProcessStarter final : public ProcessStarter {
 public:
  RProcessStarter(std::string header, DrawOptions options)
      : header_(std::move(header)), options_(std::move(options)) {}
  DrawResult Run(ScriptPictures& pictures,
                 const DrawProgressCallback& onProgress,
                 const std::atomic<bool>& stop, WarmUse* warm) override;

 private:
  const std::string header_;
  const DrawOptions options_;
  // R's output is bounded for the whole run, not for each process.
  std::atomic<std::size_t> outputKept_{0};
};

// A case of "work" is over in a process, without a failure: its pictures'
// outcomes are result.pictures[first, first + pictures) and files[first,
// ...) what the check of each found right after R closed it. Called on
// the process's thread.
using CaseDrawn = std::function<void(const CaseWork& work, std::size_t first,
                                     const DrawResult& result,
                                     const std::vector<PictureFile>& files)>;

struct PoolOptions {
  unsigned jobs = 1;  // R processes at most at once
  int toDraw = 0;     // the pictures of the queue's cases
  // The first process may be the one kept there (for "warmKey"), and is
  // kept there after.
  WarmR* warm = nullptr;
  std::string warmKey;
  CaseDrawn caseDrawn;
};

// How many times in a run a fresh R takes over from one that a case
// ended; when a case ends one more, no further case is handed out.
inline constexpr int kMostTakeOvers = 3;

// Runs one R process at once, and another, up to options.jobs, whenever
// the cases not yet taken are worth more than starting it; each takes the
// next case of "queue" when done with the last. When a case ends its
// process, that case fails alone: the others still running take the
// cases left, or, when none runs, a fresh process does (kMostTakeOvers
// times at most). A process that ends before it takes a case (R does not
// start, or the package does not load) is not replaced. Progress is
// passed on, in the order it came, on the calling thread, with the time
// left. Setting "cancel" ends every process. Returns the processes in the
// order they started.
std::deque<Part> RunPool(CaseQueue& queue, ProcessStarter& starter,
                         const PoolOptions& options,
                         const DrawProgressCallback& onProgress,
                         const std::atomic<bool>& cancel);

}  // namespace quillfern

#endif  // QUILLFERN_DRAWING_PROCESS_POOL_H_
