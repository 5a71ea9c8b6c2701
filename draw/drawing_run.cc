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

constexpr const char* kInstallR =
    "Install R (the r-base-core package on Debian and Ubuntu, R for Windows "
    "from CRAN on Windows) and try again.";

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

DrawResult Failed(DrawStatus status, std::string message) {
  DrawResult result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

DrawResult Draw(const std::string& scriptPath, int expectedPictures,
                const DrawOptions& options,
                const DrawProgressCallback& onProgress,
                const std::atomic<bool>& cancel) {
  std::string rscript = options.rscript;
  if (rscript.empty()) {
    rscript = FindRscript();
    if (rscript.empty()) {
      return Failed(DrawStatus::kRMissing,
                    std::string("R was not found: no Rscript program on the "
                                "PATH or where R installs it. ") +
                        kInstallR);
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
  const PictureWrittenCheck written = [runStart](const std::string& path) {
    std::error_code fileError;
    const fs::path picture = PathFromBytes(path);
    return fs::is_regular_file(picture, fileError) &&
           fs::last_write_time(picture, fileError) >= runStart && !fileError;
  };

  if (cancel)
    return Failed(DrawStatus::kCancelled, "The drawing run was cancelled.");
  Subprocess r;
  if (!r.Start(rscript, {driver, keepGoing, script}, &error)) {
    return Failed(DrawStatus::kRFailed,
                  "R could not be started (\"" + rscript + "\"): " + error);
  }

  DrawResult result;
  DriverOutput watcher(expectedPictures, onProgress, written, result);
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
        "R reported an error in " + std::to_string(watcher.errors()) +
        (watcher.errors() == 1 ? " statement" : " statements") +
        " of the command script, the first: " + watcher.firstError();
  } else if (watcher.drawn() < expectedPictures) {
    // R said it reached the end, yet a picture is missing: that is no
    // success, whatever R's exit status.
    const int missing = expectedPictures - watcher.drawn();
    result.status = DrawStatus::kRFailed;
    result.message =
        "R ran the command script to its end, but " + std::to_string(missing) +
        " of " + std::to_string(expectedPictures) +
        (expectedPictures == 1 ? " picture was" : " pictures were") +
        " not drawn.";
  } else {
    result.status = DrawStatus::kDone;
  }
  return result;
}

}  // namespace

DrawResult DrawPictures(const std::string& scriptPath, int expectedPictures,
                        const DrawOptions& options,
                        const DrawProgressCallback& onProgress,
                        const std::atomic<bool>& cancel) {
  try {
    return Draw(scriptPath, expectedPictures, options, onProgress, cancel);
  } catch (const std::exception& e) {
    // Only memory can run out here; the child, if any, is gone by now.
    return Failed(DrawStatus::kRFailed,
                  std::string("The drawing run failed: ") + e.what());
  }
}

}  // namespace quillfern
