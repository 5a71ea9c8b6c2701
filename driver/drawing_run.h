// Running R on a written command script: finding Rscript, checking that the
// Kestrova package loads, drawing with keep-going behaviour, progress picture
// by picture, and cancelling.
#ifndef QUILLFERN_DRIVER_DRAWING_RUN_H_
#define QUILLFERN_DRIVER_DRAWING_RUN_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "driver/draw_outcome.h"
#include "driver/run_end.h"
#include "picture/picture_choice.h"
#include "picture/picture_fingerprint.h"

namespace quillfern {

struct DrawOptions {
  // Rscript to run. Empty: look on the PATH, and on Windows also where R's
  // installer registers it.
  std::string rscript;
  PictureChoice picture;
  // Set in R's environment besides this program's, each "NAME=value".
  std::vector<std::string> environment;
};

// What a caller that wrote the script knows of its pictures, so that the
// run need not believe what R says about them.
class ScriptPictures {
 public:
  virtual ~ScriptPictures() = default;
  // Where the script's n-th picture (from 0) is written, in byte form: its
  // case's picture folder and its file name, as the script names them;
  // empty when the script has no n-th picture.
  virtual std::string PicturePath(std::size_t n) const = 0;
  // The script's case number "index" (from 0) is over, its pictures
  // [first, end) of result.pictures (the run's result so far, with the
  // versions R told at its start); "clean" when none of its statements
  // (nor the header's) failed. files[n] is what the check of a drawn
  // picture n found right after R closed it. Called on the thread that
  // draws.
  virtual void CaseEnded(std::size_t index, std::size_t first,
                         std::size_t end, bool clean, const DrawResult& result,
                         const std::vector<PictureFile>& files) = 0;
  // R has ended: whether it reached the script's end, how many of its
  // statements failed and the first failure's message.
  virtual void RunEnded(bool reachedEnd, int errors,
                        const std::string& firstError) {
    (void)reachedEnd, (void)errors, (void)firstError;
  }

  // Whether the script given to the run is only its header, and R asks for
  // the rest a section at a time through NextSection(), so that a process
  // that is ahead takes more.
  virtual bool HandsOutSections() const { return false; }
  // The name of the file, in the header's folder, that R runs next: a
  // case's section, or at last the script's closing lines; empty when
  // nothing is left (or R is to stop taking any). "*pictures" is how many
  // pictures it draws, which follow those handed out before. Called on the
  // thread that draws, each time R asks.
  virtual std::string NextSection(int* pictures) {
    *pictures = 0;
    return {};
  }
};

// An R process of one drawer kept between its drawings, idle, with the
// Kestrova package loaded, so that the next drawing does not pay R's
// start again. At most one is kept. A drawing takes it only when it was
// started for exactly what the drawing would start a fresh one for (the
// "key": the Rscript, the picture choice, the package R loads, ...);
// otherwise, or when it has died meanwhile, it is ended and a fresh one
// started. It is ended when the holder goes or End() is called, when a
// drawing with it is cancelled, and, like every R process, by the process
// keeper when the program ends, however it does. Thread-safe.
class WarmR {
 public:
  WarmR();
  ~WarmR();
  WarmR(const WarmR&) = delete;
  WarmR& operator=(const WarmR&) = delete;

  // Ends the kept process, if any, and waits until it is gone.
  void End();
  // Ends it unless it was started for "key" and still runs.
  void EndUnless(const std::string& key);
  // The operating system's id of the kept process; 0 when none is kept.
  long Id() const;
  // How long the kept process took to start before it could draw, as its
  // first drawing measured it; -1 when unknown or none is kept.
  double StartSeconds() const;
  void SetStartSeconds(double seconds);

  // For the drawing run: the kept process, when it was started for "key"
  // and still runs (any other is ended); and a process to keep.
  struct Kept;
  std::unique_ptr<Kept> Take(const std::string& key);
  void Keep(std::unique_ptr<Kept> kept);

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<Kept> kept_;
  double startSeconds_ = -1;
};

// How a drawing may use a WarmR.
struct WarmUse {
  WarmR* holder = nullptr;
  // What the process draws with; empty: nothing is taken or kept.
  std::string key;
  // Set by the drawing before R runs the script's header: it took the kept
  // process. Read on the drawing's own thread.
  bool reused = false;
};

// Runs "scriptPath" in R with keep-going behaviour, whether or not the
// script carries the keep-going lines, and never lets it reach
// install.packages. "pictures" knows the script's pictures: a picture
// counts as drawn only when R closed it and the files at the path the
// script names for it are whole and this run wrote them (see
// CheckDrawnPicture), wherever R says it wrote it; what R started and did
// not finish is removed, when this run wrote it and it is not a whole PNG.
// "onProgress" is called on the calling thread as each picture starts and
// ends. Setting "cancel" ends R promptly (status kCancelled). No shell is
// involved: no name in the script or its path can become a command.
// "outputKept" (when given) is shared by the runs of one drawing, so that
// R's output is kept up to DriverOutput::kMaxOutput for all of them
// together. With "warm" (a script that HandsOutSections()), the run takes
// the holder's kept process when it may, and keeps its process idle there
// once R has run the script to its end without a failure; the result is
// the same as with a fresh process, R's output at its start included.
// Never throws.
DrawResult DrawScriptPictures(const std::string& scriptPath,
                              int expectedPictures, const DrawOptions& options,
                              ScriptPictures& pictures,
                              std::atomic<std::size_t>* outputKept,
                              const DrawProgressCallback& onProgress,
                              const std::atomic<bool>& cancel,
                              WarmUse* warm = nullptr);

}  // namespace quillfern

#endif  // QUILLFERN_DRIVER_DRAWING_RUN_H_
