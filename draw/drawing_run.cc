#include "draw/drawing_run.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/keep_going.h"
#include "casefile/path_bytes.h"
#include "draw/draw_driver.h"
#include "draw/driver_output.h"
#include "draw/run_folder.h"
#include "draw/rscript_location.h"
#include "draw/subprocess.h"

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
// The driver's exit status when the Kestrova package does not load.
constexpr int kPackageMissingStatus = 3;

// A folder of its own in the system's temporary folder for the R files of
// one run; removed with everything in it.
class RunFolder {
 public:
  RunFolder() = default;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  bool Create(std::string* error) {
    if (!folder_.Make("quillfern-draw-", error)) return false;
    path_ = folder_.path();
    return true;
  }

  // Writes "text" to "name" in the folder; its path, or empty on failure.
  std::string Write(const char* name, std::string_view text) {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return out ? BytesFromPath(file) : std::string();
  }

 private:
  TemporaryRunFolder folder_;
  fs::path path_;
};

// R's messages can run over lines (a parse error shows the code); the
// user's one-line message takes the first.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// A picture file "path" names that was written since "runStart", and is a
// regular file, not what a link leads to elsewhere.
bool WrittenSince(const std::string& path, fs::file_time_type runStart) {
  std::error_code ec;
  const fs::path file = PathFromBytes(path);
  const fs::file_status status = fs::symlink_status(file, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  const fs::file_time_type written = fs::last_write_time(file, ec);
  return !ec && written >= runStart;
}

// Decides from the files themselves what R drew: a picture is drawn when
// R closed it and a whole PNG that this run wrote lies at the path the
// script names for it (or, for a script nobody describes, where R says it
// wrote it). What R started and did not finish is removed: only a file
// this run wrote that is not a whole PNG, never a picture of another run.
class RunPictures final : public PictureChecker {
 public:
  RunPictures(fs::file_time_type runStart, ScriptPictures* script,
              const DrawResult& result)
      : runStart_(runStart), script_(script), result_(result) {}

  void Closed(std::size_t n, bool rDrew, const std::string& rPath,
              PictureOutcome& picture) override {
    const std::string path = Path(n, rPath);
    if (!rDrew) {
      RemoveUnfinished(path);
      return;
    }
    if (path.empty()) return;
    PictureFile seen;
    const PictureCheck check = CheckPicture(path, &seen);
    const bool ours = WrittenSince(path, runStart_);
    picture.drawn = check == PictureCheck::kComplete && ours;
    if (picture.drawn) {
      if (files_.size() <= n) files_.resize(n + 1);
      files_[n] = std::move(seen);
      return;
    }
    std::string why;
    if (check == PictureCheck::kMissing) {
      why = "R wrote no picture file at \"" + path + "\"";
    } else if (check == PictureCheck::kComplete) {
      why = "the picture file at \"" + path + "\" was not written by this run";
    } else {
      why = "the picture file is incomplete: " +
            std::string(PictureCheckText(check));
      if (ours) RemoveUnfinished(path);
    }
    if (picture.error.empty()) picture.error = std::move(why);
  }

  void Unfinished(std::size_t n, const std::string& rPath) override {
    RemoveUnfinished(Path(n, rPath));
  }

  void CaseEnded(std::size_t index, std::size_t first, std::size_t end,
                 bool clean) override {
    if (!script_) return;
    if (files_.size() < end) files_.resize(end);
    script_->CaseEnded(index, first, end, clean, result_, files_);
  }

 private:
  std::string Path(std::size_t n, const std::string& rPath) const {
    return script_ ? script_->PicturePath(n) : rPath;
  }

  void RemoveUnfinished(const std::string& path) const {
    if (path.empty() || !WrittenSince(path, runStart_) ||
        CheckPicture(path) == PictureCheck::kComplete)
      return;
    std::error_code ignored;
    fs::remove(PathFromBytes(path), ignored);
  }

  const fs::file_time_type runStart_;
  ScriptPictures* const script_;
  const DrawResult& result_;
  std::vector<PictureFile> files_;  // of the pictures drawn, by number
};

DrawResult Failed(DrawStatus status, std::string message) {
  DrawResult result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

DrawResult Draw(const std::string& scriptPath, int expectedPictures,
                const DrawOptions& options, ScriptPictures* pictures,
                std::atomic<std::size_t>* outputKept,
                const DrawProgressCallback& onProgress,
                const std::atomic<bool>& cancel) {
  std::string rscript = options.rscript;
  if (rscript.empty()) {
    rscript = FindRscript();
    if (rscript.empty()) {
      return Failed(DrawStatus::kRMissing,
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
    return Failed(DrawStatus::kRMissing, "The Rscript program \"" + rscript +
                                             "\" cannot be run: " + why + ".");
  }

  // R changes its working directory from case to case; the script's path
  // must not depend on it.
  std::error_code ec;
  const fs::path absolute = fs::absolute(PathFromBytes(scriptPath), ec);
  const std::string script = ec ? scriptPath : BytesFromPath(absolute);

  RunFolder folder;
  std::string error;
  if (!folder.Create(&error)) {
    return Failed(DrawStatus::kRFailed,
                  "The drawing run cannot make its folder in the temporary "
                  "folder: " +
                      error);
  }
  const std::string driver = folder.Write("draw_driver.R", DrawDriverLines());
  const std::string keepGoing = folder.Write("keep_going.R", KeepGoingLines());
  if (driver.empty() || keepGoing.empty()) {
    return Failed(DrawStatus::kRFailed,
                  "The drawing run cannot write its files in the temporary "
                  "folder.");
  }

  // Files written from here on are this run's: a picture counts as drawn
  // only when its file is younger than the driver's. The time comes from
  // the file system's own clock, as the pictures' times will.
  const fs::path reference = PathFromBytes(driver);
  const fs::file_time_type runStart = fs::last_write_time(reference, ec);
  if (ec) {
    return Failed(DrawStatus::kRFailed,
                  "The drawing run cannot read back its files in the "
                  "temporary folder: " +
                      ec.message());
  }

  if (cancel)
    return Failed(DrawStatus::kCancelled, "The drawing run was cancelled.");
  const bool asks = pictures && pictures->HandsOutSections();
  std::vector<std::string> arguments = {
      driver, keepGoing, script,
      std::string(PictureQualityWord(options.picture.quality)),
      std::string(PictureSizeWord(options.picture))};
  if (asks) arguments.push_back("ask");
  Subprocess r;
  if (!r.Start(
          rscript, arguments, &error,
          asks ? Subprocess::Input::kWritten : Subprocess::Input::kEmpty)) {
    return Failed(DrawStatus::kRFailed,
                  "R could not be started (\"" + rscript + "\"): " + error);
  }

  DrawResult result;
  RunPictures checker(runStart, pictures, result);
  DriverOutput watcher(expectedPictures, onProgress, checker, result,
                       outputKept);
  // Each ask is answered once with a section, or with "end" once none is
  // left, after which R is given nothing more.
  int handedOut = 0;
  bool toldEnd = false;
  if (asks) {
    watcher.OnAsk([&] {
      if (toldEnd) return;
      int more = 0;
      const std::string next =
          cancel ? std::string() : pictures->NextSection(&more);
      toldEnd = next.empty();
      if (!toldEnd) {
        watcher.Expect(more);
        handedOut += std::max(more, 0);
      }
      r.Write((toldEnd ? std::string("end") : next) + "\n");
    });
  }
  std::string out;
  std::string err;
  const auto take = [&] {
    watcher.StandardError(err);
    err.clear();
    watcher.StandardOutput(out);
    out.clear();
  };
  bool cancelled = false;
  // Cancel is heard whatever R does: writes, keeps quiet, or closes its
  // streams and runs on.
  for (;;) {
    r.Read(kWaitMs, &out, &err);
    take();
    if (cancel) {
      cancelled = true;
      r.Kill();
      break;
    }
    // Once R has ended, everything it started has been ended too.
    if (!r.Running()) break;
  }
  result.exitCode = r.Wait();
  // What is left in the streams once every writer is gone. Nothing of the
  // run can hold them any longer; a bound keeps anything else from doing
  // so.
  const auto drainEnd = std::chrono::steady_clock::now() + kDrainTime;
  while (r.Read(kWaitMs, &out, &err) && !cancel &&
         std::chrono::steady_clock::now() < drainEnd) {
    take();
  }
  take();
  watcher.Finish();
  if (asks) expectedPictures += handedOut;
  if (pictures)
    pictures->RunEnded(watcher.reachedEnd(), watcher.errors(),
                       watcher.firstError());

  if (cancelled) {
    result.status = DrawStatus::kCancelled;
    result.message = "The drawing run was cancelled; R was ended.";
  } else if (watcher.packageMissing() ||
             (result.exitCode == kPackageMissingStatus &&
              !watcher.reachedEnd() && result.pictures.empty())) {
    result.status = DrawStatus::kPackageMissing;
    result.message =
        "The Kestrova R package is not installed in the R at \"" + rscript +
        "\". Install it in R with install.packages(\"Kestrova\") and try "
        "again.";
  } else if (!watcher.reachedEnd() || result.exitCode != 0) {
    result.status = DrawStatus::kRFailed;
    result.message =
        "R stopped before the end of the command script (exit "
        "status " +
        std::to_string(result.exitCode) + ")";
    if (!watcher.firstError().empty())
      result.message += ": " + FirstLine(watcher.firstError());
    result.message += '.';
  } else if (watcher.errors() > 0) {
    result.status = DrawStatus::kRFailed;
    result.message =
        StatementErrorsMessage(watcher.errors(), watcher.firstError());
  } else if (watcher.drawn() < expectedPictures) {
    // R said it reached the end, yet a picture is missing: that is no
    // success, whatever R's exit status.
    result.status = DrawStatus::kRFailed;
    result.message = PicturesNotDrawnMessage(
        expectedPictures - watcher.drawn(), expectedPictures);
  } else {
    result.status = DrawStatus::kDone;
  }
  for (PictureOutcome& picture : result.pictures)
    picture.print =
        picture.drawn && options.picture.quality == PictureQuality::kPrint;
  return result;
}

}  // namespace

std::string StatementErrorsMessage(int errors, const std::string& first) {
  return "R reported an error in " + std::to_string(errors) +
         (errors == 1 ? " statement" : " statements") +
         " of the command script, the first: " + first;
}

std::string PicturesNotDrawnMessage(int missing, int expected) {
  return "R ran the command script to its end, but " +
         std::to_string(missing) + " of " + std::to_string(expected) +
         (expected == 1 ? " picture was" : " pictures were") + " not drawn.";
}

DrawResult DrawPictures(const std::string& scriptPath, int expectedPictures,
                        const DrawOptions& options,
                        const DrawProgressCallback& onProgress,
                        const std::atomic<bool>& cancel) {
  try {
    return Draw(scriptPath, expectedPictures, options, nullptr, nullptr,
                onProgress, cancel);
  } catch (const std::exception& e) {
    // Only memory can run out here; the child, if any, is gone by now.
    return Failed(DrawStatus::kRFailed,
                  std::string("The drawing run failed: ") + e.what());
  }
}

DrawResult DrawScriptPictures(const std::string& scriptPath,
                              int expectedPictures, const DrawOptions& options,
                              ScriptPictures& pictures,
                              std::atomic<std::size_t>* outputKept,
                              const DrawProgressCallback& onProgress,
                              const std::atomic<bool>& cancel) {
  try {
    return Draw(scriptPath, expectedPictures, options, &pictures, outputKept,
                onProgress, cancel);
  } catch (const std::exception& e) {
    return Failed(DrawStatus::kRFailed,
                  std::string("The drawing run failed: ") + e.what());
  }
}

}  // namespace quillfern
