#include "driver/drawing_run.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/hex.h"
#include "base/random_name.h"
#include "batch/keep_going.h"
#include "driver/draw_driver.h"
#include "driver/driver_output.h"
#include "driver/driver_protocol.h"
#include "driver/run_end.h"
#include "os/path_bytes.h"
#include "os/run_folder.h"
#include "os/subprocess.h"
#include "picture/drawn_picture.h"
#include "picture/picture_font.h"
#include "rinstall/rscript_location.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// How long one wait for R's output lasts: the longest a cancel waits to be
// seen.
constexpr int kWaitMs = 50;
// How long what R left running may keep R's streams open once R has
// ended and all of it was ended: only a process outside the run's reach
// could.
constexpr auto kDrainTime = std::chrono::seconds(2);

// Decides from the files themselves what R drew: a picture is drawn when
// R closed it and the files at the path the script names for it are whole
// and this run wrote them, wherever R says it wrote it. What R started and
// did not finish is removed: only a file this run wrote that is not a
// whole PNG, never a picture of another run.
class RunPictures final : public PictureChecker {
 public:
  RunPictures(fs::file_time_type runStart, PictureQuality quality,
              ScriptPictures& script, const DrawResult& result)
      : runStart_(runStart),
        quality_(quality),
        script_(script),
        result_(result) {}

  void Closed(std::size_t n, bool rDrew, const std::string&,
              PictureOutcome& picture) override {
    const std::string path = script_.PicturePath(n);
    // What R says of the vector version counts no more than what it says
    // of the picture.
    picture.vectorFile.clear();
    if (!rDrew) {
      RemoveUnfinishedPicture(path, runStart_);
      return;
    }
    if (path.empty()) return;
    DrawnCheck check = CheckDrawnPicture(path, quality_, runStart_);
    picture.drawn = check.drawn;
    if (picture.drawn) {
      picture.vectorFile = std::move(check.vectorFile);
      if (files_.size() <= n) files_.resize(n + 1);
      files_[n] = std::move(check.file);
      return;
    }
    if (picture.error.empty()) picture.error = std::move(check.error);
  }

  void Unfinished(std::size_t n, const std::string&) override {
    RemoveUnfinishedPicture(script_.PicturePath(n), runStart_);
  }

  void CaseEnded(std::size_t index, std::size_t first, std::size_t end,
                 bool clean) override {
    if (files_.size() < end) files_.resize(end);
    script_.CaseEnded(index, first, end, clean, result_, files_);
  }

 private:
  const fs::file_time_type runStart_;
  const PictureQuality quality_;
  ScriptPictures& script_;
  const DrawResult& result_;
  std::vector<PictureFile> files_;  // of the pictures drawn, by number
};

// R's standard error of a process that may be kept, with the driver's
// marks ("@quillfern-warm TOKEN started|idle") taken out. The token is the
// run's own, so that nothing R runs can know it beforehand.
class WarmMarks {
 public:
  explicit WarmMarks(const std::string& token)
      : prefix_(driver_protocol::WarmMark(token)) {}

  // Passes what is not a mark to "text", in order, and each mark's word
  // to "mark" in its place; holds back what may be the start of one.
  template <typename Text, typename Mark>
  void Feed(std::string_view bytes, Text text, Mark mark) {
    held_.append(bytes);
    for (;;) {
      const std::size_t at = held_.find(prefix_);
      if (at == std::string::npos) {
        const std::size_t keep = std::min(held_.size(), prefix_.size() - 1);
        text(std::string_view(held_).substr(0, held_.size() - keep));
        held_.erase(0, held_.size() - keep);
        return;
      }
      text(std::string_view(held_).substr(0, at));
      held_.erase(0, at);
      const std::size_t lineEnd = held_.find('\n');
      if (lineEnd == std::string::npos) {
        // A mark is a short line; anything longer is no mark.
        if (held_.size() <= prefix_.size() + kLongestWord) return;
        text(std::string_view(held_).substr(0, prefix_.size()));
        held_.erase(0, prefix_.size());
        continue;
      }
      std::string word =
          held_.substr(prefix_.size(), lineEnd - prefix_.size());
      // R on Windows ends its lines with "\r\n".
      if (!word.empty() && word.back() == '\r') word.pop_back();
      if (word == driver_protocol::kMarkStarted ||
          word == driver_protocol::kMarkIdle) {
        mark(word);
      } else {
        text(std::string_view(held_).substr(0, lineEnd + 1));
      }
      held_.erase(0, lineEnd + 1);
    }
  }
  // The stream has ended, or the run is over: what was held back.
  template <typename Text>
  void Flush(Text text) {
    text(std::string_view(held_));
    held_.clear();
  }

 private:
  static constexpr std::size_t kLongestWord = 8;
  const std::string prefix_;
  std::string held_;
};

}  // namespace

// One R process and the files it runs with, which live as long as it does.
struct WarmR::Kept {
  // The R files of the process, in a folder of their own.
  TemporaryRunFolder folder;
  std::string driver;
  std::string keepGoing;
  std::string key;
  // Empty when the process is not to be kept.
  std::string token;
  Subprocess r;
  bool started = false;
  // What R wrote as it started, before the first run's header: every run
  // of the process tells it, as a fresh process would.
  std::string startOutput;
};

WarmR::WarmR() = default;
WarmR::~WarmR() = default;

void WarmR::End() {
  std::unique_ptr<Kept> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended = std::move(kept_);
    startSeconds_ = -1;
  }
  // Ended and waited for by its Subprocess.
  ended.reset();
}

long WarmR::Id() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_ ? kept_->r.Id() : 0;
}

double WarmR::StartSeconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return startSeconds_;
}

void WarmR::SetStartSeconds(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  startSeconds_ = seconds;
}

std::unique_ptr<WarmR::Kept> WarmR::Take(const std::string& key) {
  std::unique_ptr<Kept> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken = std::move(kept_);
  }
  // One that died while idle, or was started for something else, is
  // ended; the caller starts afresh.
  if (taken && (key.empty() || taken->key != key || !taken->r.Running()))
    taken.reset();
  return taken;
}

void WarmR::EndUnless(const std::string& key) {
  std::unique_ptr<Kept> kept = Take(key);
  if (kept) Keep(std::move(kept));
}

void WarmR::Keep(std::unique_ptr<Kept> kept) {
  std::unique_ptr<Kept> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = std::move(kept_);
    kept_ = std::move(kept);
  }
}

namespace {

// Files written from here on are this run's: a picture counts as drawn
// only when its file is younger than the run's own mark. The time comes
// from the file system's own clock, as the pictures' times will. False,
// with the failure in "failed", when the mark cannot be made.
bool MarkRunStart(WarmR::Kept& kept, fs::file_time_type* runStart,
                  DrawResult* failed) {
  const std::string mark = kept.folder.Write("run_started", "");
  std::error_code ec;
  if (!mark.empty()) *runStart = fs::last_write_time(PathFromBytes(mark), ec);
  if (!mark.empty() && !ec) return true;
  *failed = FailedDraw(DrawStatus::kRFailed,
                       "The drawing run cannot read back its files in the "
                       "temporary folder" +
                           (ec ? ": " + ec.message() : std::string(".")));
  return false;
}

enum class Begin {
  kBegun,   // R runs the script
  kGone,    // the kept process has gone: nothing of the run happened
  kFailed,  // R could not be started
};

// Starts R on the script, or hands the kept process the script's header.
Begin BeginProcess(const std::string& rscript, const std::string& script,
                   const DrawOptions& options, bool asks, WarmR::Kept& kept,
                   DrawResult* failed) {
  namespace protocol = driver_protocol;
  Subprocess& r = kept.r;
  if (kept.started) {
    return r.Write(std::string(protocol::kAnswerRun) + HexField(script) + "\n")
               ? Begin::kBegun
               : Begin::kGone;
  }
  std::vector<std::string> arguments = {
      kept.driver, kept.keepGoing, script,
      std::string(PictureQualityWord(options.picture.quality)),
      std::string(PictureSizeWord(options.picture))};
  if (asks) arguments.emplace_back(protocol::kAsk);
  if (asks && !kept.token.empty()) arguments.push_back(kept.token);
  std::string error;
  r.SetEnvironment(options.environment);
  if (!r.Start(
          rscript, arguments, &error,
          asks ? Subprocess::Input::kWritten : Subprocess::Input::kEmpty)) {
    *failed = FailedDraw(DrawStatus::kRFailed, "R could not be started (\"" +
                                                   rscript + "\"): " + error);
    return Begin::kFailed;
  }
  kept.started = true;
  return Begin::kBegun;
}

// One run in one R process, from R's start (or the kept process's new
// header) until R ends, is cancelled, or, kept, says it is idle after the
// script's end: it answers R's asks and passes R's streams to the reader,
// the kept process's marks taken out.
class ProcessRun {
 public:
  ProcessRun(WarmR::Kept& kept, bool reused, ScriptPictures* pictures,
             DriverOutput& watcher, const std::atomic<bool>& cancel)
      : kept_(kept),
        reused_(reused),
        asks_(pictures && pictures->HandsOutSections()),
        keepable_(asks_ && !kept.token.empty()),
        pictures_(pictures),
        watcher_(watcher),
        cancel_(cancel),
        marks_(kept.token),
        begun_(!keepable_) {
    if (asks_) watcher_.OnAsk([this] { Answer(); });
  }

  // Reads until the run is over; R's exit status (0 for a process left
  // idle).
  int Read() {
    Subprocess& r = kept_.r;
    // Cancel is heard whatever R does: writes, keeps quiet, or closes its
    // streams and runs on.
    for (;;) {
      r.Read(kWaitMs, &out_, &err_);
      Take();
      if (cancel_) {
        cancelled_ = true;
        r.Kill();
        break;
      }
      // Everything of the run is read once R has said it is idle after
      // the script's end.
      if (idle_ && watcher_.reachedEnd()) break;
      // Once R has ended, everything it started has been ended too.
      if (!r.Running()) break;
    }
    int exitCode = 0;
    if (!idle_ || cancelled_ || !watcher_.reachedEnd()) {
      idle_ = false;
      exitCode = r.Wait();
      // What is left in the streams once every writer is gone. Nothing of
      // the run can hold them any longer; a bound keeps anything else
      // from doing so.
      const auto drainEnd = std::chrono::steady_clock::now() + kDrainTime;
      while (r.Read(kWaitMs, &out_, &err_) && !cancel_ &&
             std::chrono::steady_clock::now() < drainEnd) {
        Take();
      }
      Take();
    }
    marks_.Flush([this](std::string_view text) { StandardError(text); });
    return exitCode;
  }

  // A kept process that died while idle, or as it forgot the last run:
  // nothing of this run was done, so a fresh process does all of it.
  bool GoneBeforeTheRun(const DrawResult& result) const {
    return reused_ && !begun_ && !cancelled_ && !asked_ &&
           result.pictures.empty();
  }

  bool cancelled() const { return cancelled_; }
  // The process waits for another run, as a fresh one that ended here.
  bool idle() const { return idle_; }
  int handedOut() const { return handedOut_; }

 private:
  // Each ask is answered once with a section, or with "end" once none is
  // left (or "idle", for a process to keep), after which R is given
  // nothing more.
  void Answer() {
    namespace protocol = driver_protocol;
    if (toldEnd_) return;
    asked_ = true;
    int more = 0;
    const std::string next =
        cancel_ ? std::string() : pictures_->NextSection(&more);
    toldEnd_ = next.empty();
    if (!toldEnd_) {
      watcher_.Expect(more);
      handedOut_ += std::max(more, 0);
    }
    toldIdle_ = toldEnd_ && keepable_ && !cancel_;
    const std::string_view answer =
        !toldEnd_ ? std::string_view(next)
                  : (toldIdle_ ? protocol::kAnswerIdle : protocol::kAnswerEnd);
    kept_.r.Write(std::string(answer) + "\n");
  }

  void StandardError(std::string_view text) {
    if (!begun_) {
      if (reused_) return;
      // Bounded like the rest of R's output.
      std::string& start = kept_.startOutput;
      start.append(text.substr(
          0, std::min(text.size(),
                      DriverOutput::kMaxOutput -
                          std::min(start.size(), DriverOutput::kMaxOutput))));
    }
    watcher_.StandardError(text);
  }

  void Take() {
    if (keepable_) {
      marks_.Feed(
          err_, [this](std::string_view text) { StandardError(text); },
          [this](std::string_view word) { Mark(word); });
    } else {
      watcher_.StandardError(err_);
    }
    err_.clear();
    watcher_.StandardOutput(out_);
    out_.clear();
  }

  void Mark(std::string_view word) {
    namespace protocol = driver_protocol;
    if (word == protocol::kMarkStarted) {
      // A kept process tells what it wrote at its start again, as a fresh
      // one would have written it; what it wrote before this run's header
      // (forgetting the last run) is no part of this run.
      if (!begun_ && reused_) watcher_.StandardError(kept_.startOutput);
      begun_ = true;
    }
    if (word == protocol::kMarkIdle && toldIdle_) idle_ = true;
  }

  WarmR::Kept& kept_;
  const bool reused_;
  const bool asks_;
  const bool keepable_;
  ScriptPictures* const pictures_;
  DriverOutput& watcher_;
  const std::atomic<bool>& cancel_;
  WarmMarks marks_;
  std::string out_;
  std::string err_;
  bool begun_;         // the run's header has begun
  bool idle_ = false;  // the process waits for another run
  bool cancelled_ = false;
  int handedOut_ = 0;  // pictures of the sections handed out
  bool toldEnd_ = false;
  bool toldIdle_ = false;
  bool asked_ = false;
};

// The process of one run: a fresh one, or one kept from an earlier run.
// "retry" is set when a kept process ended before it began the run, so
// that nothing of the run happened in it: a fresh one is to be started.
DrawResult RunProcess(const std::string& rscript, const std::string& script,
                      int expectedPictures, const DrawOptions& options,
                      ScriptPictures* pictures,
                      std::atomic<std::size_t>* outputKept,
                      const DrawProgressCallback& onProgress,
                      const std::atomic<bool>& cancel, WarmUse* warm,
                      std::unique_ptr<WarmR::Kept>& kept, bool* retry) {
  *retry = false;
  const bool reused = kept->started;
  DrawResult failed;
  fs::file_time_type runStart;
  if (!MarkRunStart(*kept, &runStart, &failed)) return failed;
  if (cancel) return CancelledDraw();
  const bool asks = pictures && pictures->HandsOutSections();
  if (warm) warm->reused = reused;
  switch (BeginProcess(rscript, script, options, asks, *kept, &failed)) {
    case Begin::kBegun:
      break;
    case Begin::kGone:
      *retry = true;
      return {};
    case Begin::kFailed:
      return failed;
  }

  DrawResult result;
  RunPictures checker(runStart, options.picture.quality, *pictures, result);
  DriverOutput watcher(expectedPictures, onProgress, checker, result,
                       outputKept);
  ProcessRun run(*kept, reused, pictures, watcher, cancel);
  result.exitCode = run.Read();
  if (run.GoneBeforeTheRun(result)) {
    *retry = true;
    return {};
  }
  watcher.Finish();
  if (pictures)
    pictures->RunEnded(watcher.reachedEnd(), watcher.errors(),
                       watcher.firstError());

  RunEnd end;
  end.cancelled = run.cancelled();
  end.packageMissing = watcher.packageMissing();
  end.packageLoadError = watcher.packageLoadError();
  end.exitCode = result.exitCode;
  end.reachedEnd = watcher.reachedEnd();
  end.pictureStarted = !result.pictures.empty();
  end.errors = watcher.errors();
  end.firstError = watcher.firstError();
  end.drawn = watcher.drawn();
  end.expected = expectedPictures + (asks ? run.handedOut() : 0);
  EndStatus status = DecideEnd(end, rscript);
  result.status = status.status;
  result.message = std::move(status.message);
  for (PictureOutcome& picture : result.pictures)
    picture.print =
        picture.drawn && options.picture.quality == PictureQuality::kPrint;
  // Only a process that ran a whole run cleanly is kept; when in doubt, the
  // next run starts afresh.
  if (run.idle() && result.status == DrawStatus::kDone && warm &&
      warm->holder) {
    warm->holder->Keep(std::move(kept));
  }
  return result;
}

// A fresh process's files, in a folder of its own.
DrawResult NewProcess(const WarmUse* warm, bool asks,
                      std::unique_ptr<WarmR::Kept>* made) {
  auto kept = std::make_unique<WarmR::Kept>();
  std::string error;
  if (!kept->folder.Make("quillfern-draw-", &error)) {
    return FailedDraw(DrawStatus::kRFailed,
                      "The drawing run cannot make its folder in the temporary "
                      "folder: " +
                          error);
  }
  kept->driver = kept->folder.Write("draw_driver.R", DrawDriverLines());
  kept->keepGoing = kept->folder.Write("keep_going.R", KeepGoingLines());
  // The pictures' font, beside the driver, which reads it from there: its
  // name, and where R finds fonts through fontconfig, a fontconfig file that
  // offers R that font alone.
  const PictureFont font = PinnedPictureFont();
  const std::string fontConfig = PictureFontConfig(
      font, BytesFromPath(kept->folder.path() / "fontconfig"));
  const bool fontWritten =
      !kept->folder.Write("font.txt", font.name + "\n").empty() &&
      (fontConfig.empty() ||
       !kept->folder.Write("fonts.conf", fontConfig).empty());
  if (kept->driver.empty() || kept->keepGoing.empty() || !fontWritten) {
    return FailedDraw(DrawStatus::kRFailed,
                      "The drawing run cannot write its files in the temporary "
                      "folder.");
  }
  if (warm && warm->holder && !warm->key.empty() && asks) {
    kept->key = warm->key;
    kept->token = RandomHexDigits(32);
  }
  *made = std::move(kept);
  return {};
}

DrawResult Draw(const std::string& scriptPath, int expectedPictures,
                const DrawOptions& options, ScriptPictures* pictures,
                std::atomic<std::size_t>* outputKept,
                const DrawProgressCallback& onProgress,
                const std::atomic<bool>& cancel, WarmUse* warm) {
  std::string rscript = options.rscript;
  if (rscript.empty()) {
    rscript = FindRscript();
    if (rscript.empty()) {
      return FailedDraw(
          DrawStatus::kRMissing,
          std::string("R was not found: no Rscript program on the "
                      "PATH or where R installs it. ") +
              InstallRAdvice());
    }
  } else if (!IsProgram(rscript)) {
    // R may well be installed: the path given is what is wrong, so say
    // what is wrong with it rather than how to install R.
    std::error_code statusError;
    const fs::file_status status =
        fs::status(PathFromBytes(rscript), statusError);
    const char* why = !fs::exists(status) ? "it does not exist"
                      : fs::is_directory(status)
                          ? "it is a folder, not a program"
                          : "it is not an executable program";
    return FailedDraw(
        DrawStatus::kRMissing,
        "The Rscript program \"" + rscript + "\" cannot be run: " + why + ".");
  }

  // R changes its working directory from case to case; the script's path
  // must not depend on it.
  std::error_code ec;
  const fs::path absolute = fs::absolute(PathFromBytes(scriptPath), ec);
  const std::string script = ec ? scriptPath : BytesFromPath(absolute);

  const bool asks = pictures && pictures->HandsOutSections();
  std::unique_ptr<WarmR::Kept> kept;
  if (warm && warm->holder && asks) kept = warm->holder->Take(warm->key);
  for (;;) {
    if (!kept) {
      DrawResult failed = NewProcess(warm, asks, &kept);
      if (!kept) return failed;
    }
    bool retry = false;
    DrawResult result =
        RunProcess(rscript, script, expectedPictures, options, pictures,
                   outputKept, onProgress, cancel, warm, kept, &retry);
    if (!retry) return result;
    // Ended and waited for; a fresh one is started.
    kept.reset();
  }
}

}  // namespace

DrawResult DrawScriptPictures(const std::string& scriptPath,
                              int expectedPictures, const DrawOptions& options,
                              ScriptPictures& pictures,
                              std::atomic<std::size_t>* outputKept,
                              const DrawProgressCallback& onProgress,
                              const std::atomic<bool>& cancel, WarmUse* warm) {
  try {
    return Draw(scriptPath, expectedPictures, options, &pictures, outputKept,
                onProgress, cancel, warm);
  } catch (const std::exception& e) {
    return FailedDraw(DrawStatus::kRFailed,
                      std::string("The drawing run failed: ") + e.what());
  }
}

}  // namespace quillfern
