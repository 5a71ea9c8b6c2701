#include "draw/drawing_run.h"

#include <algorithm>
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
#include "draw/rscript_location.h"
#include "draw/subprocess.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;

// How long one wait for R's output lasts: the longest a cancel waits to be
// seen.
constexpr int kWaitMs = 50;
// R's output is kept for the report up to this size; a runaway script
// cannot fill the memory with it.
constexpr std::size_t kMaxOutput = std::size_t{1} << 20;
constexpr std::string_view kOutputCut = "\n[R's further output is left out]\n";
constexpr std::string_view kTell = "@quillfern ";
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
  ~RunFolder() {
    if (!path_.empty()) {
      std::error_code ignored;
      fs::remove_all(path_, ignored);
    }
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  bool Create(std::string* error) {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate =
          temp / ("quillfern-draw-" + std::to_string(random()));
      // Made new, never taken over: what is written there is run.
      if (fs::create_directory(candidate, ec)) {
        path_ = candidate;
        return true;
      }
      if (ec) break;
    }
    *error = ec ? ec.message() : "no unused name";
    return false;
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
  fs::path path_;
};

// The text of a "x<hex>" field.
std::string FromHex(std::string_view field) {
  std::string text;
  if (field.empty() || field.front() != 'x') return text;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 1; i + 1 < field.size(); i += 2) {
    const int high = digit(field[i]);
    const int low = digit(field[i + 1]);
    if (high < 0 || low < 0) break;
    text += static_cast<char>(high * 16 + low);
  }
  return text;
}

// Follows the driver's lines and builds the result as they come.
class RunWatcher {
 public:
  RunWatcher(int expectedPictures, const DrawProgressCallback& onProgress,
             DrawResult& result)
      : expected_(std::max(expectedPictures, 0)),
        onProgress_(onProgress),
        result_(result) {}

  void Output(std::string_view text) {
    if (result_.rOutput.size() >= kMaxOutput) return;
    if (result_.rOutput.size() + text.size() > kMaxOutput) {
      result_.rOutput.append(
          text.substr(0, kMaxOutput - result_.rOutput.size()));
      result_.rOutput += kOutputCut;
      return;
    }
    result_.rOutput.append(text);
  }

  // Takes the complete lines of "*pending" and leaves the rest.
  void StandardOutput(std::string* pending, bool atEnd) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t lineFeed = pending->find('\n', start);
      if (lineFeed == std::string::npos) break;
      Line(std::string_view(*pending).substr(start, lineFeed - start));
      start = lineFeed + 1;
    }
    pending->erase(0, start);
    if (atEnd && !pending->empty()) {
      Line(*pending);
      pending->clear();
    }
  }

  bool packageMissing() const { return packageMissing_; }
  bool reachedEnd() const { return reachedEnd_; }
  int errors() const { return errors_; }
  const std::string& firstError() const { return firstError_; }

 private:
  void Line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kTell)) {
      Output(line);
      Output("\n");
      return;
    }
    line.remove_prefix(kTell.size());
    std::vector<std::string_view> fields;
    while (!line.empty()) {
      const std::size_t blank = line.find(' ');
      if (blank != 0) fields.push_back(line.substr(0, blank));
      if (blank == std::string_view::npos) break;
      line.remove_prefix(blank + 1);
    }
    if (fields.empty()) return;
    const std::string_view event = fields[0];
    const auto field = [&](std::size_t i) {
      return i < fields.size() ? fields[i] : std::string_view();
    };
    if (event == "start") {
      PictureOutcome picture;
      picture.file = FromHex(field(1));
      result_.pictures.push_back(std::move(picture));
      open_ = true;
      Progress();
    } else if (event == "done") {
      if (!open_) return;
      result_.pictures.back().drawn = field(1) == "1";
      open_ = false;
      ++done_;
      Progress();
    } else if (event == "refused") {
      if (!open_) return;
      PictureOutcome& picture = result_.pictures.back();
      picture.refused = true;
      picture.personsOnly = field(1) == "persons";
      picture.reason = FromHex(field(2));
    } else if (event == "error") {
      std::string message = FromHex(field(1));
      if (errors_++ == 0) firstError_ = message;
      if (open_ && result_.pictures.back().error.empty())
        result_.pictures.back().error = std::move(message);
    } else if (event == "package-missing") {
      packageMissing_ = true;
    } else if (event == "end") {
      reachedEnd_ = true;
    }
  }

  void Progress() {
    if (!onProgress_) return;
    DrawProgress progress;
    progress.done = done_;
    progress.expected =
        std::max(expected_, static_cast<int>(result_.pictures.size()));
    progress.current = result_.pictures.back().file;
    onProgress_(progress);
  }

  const int expected_;
  const DrawProgressCallback& onProgress_;
  DrawResult& result_;
  int done_ = 0;
  bool open_ = false;  // a picture was started and not yet closed
  bool packageMissing_ = false;
  bool reachedEnd_ = false;
  int errors_ = 0;
  std::string firstError_;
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
    return Failed(DrawStatus::kRMissing, "R was not found: \"" + rscript +
                                             "\" is not the Rscript "
                                             "program. " +
                                             kInstallR);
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

  if (cancel)
    return Failed(DrawStatus::kCancelled, "The drawing run was cancelled.");
  Subprocess r;
  if (!r.Start(rscript, {driver, keepGoing, script}, &error)) {
    return Failed(DrawStatus::kRFailed,
                  "R could not be started (\"" + rscript + "\"): " + error);
  }

  DrawResult result;
  RunWatcher watcher(expectedPictures, onProgress, result);
  std::string out;
  std::string err;
  bool cancelled = false;
  for (;;) {
    const std::size_t before = out.size() + err.size();
    const bool open = r.Read(kWaitMs, &out, &err);
    const bool quiet = out.size() + err.size() == before;
    watcher.Output(err);
    err.clear();
    watcher.StandardOutput(&out, false);
    if (!open) break;
    if (cancel) {
      cancelled = true;
      r.Kill();
      break;
    }
    // R has ended but something it started still holds its streams:
    // Wait() below ends that too.
    if (quiet && !r.Running()) break;
  }
  result.exitCode = r.Wait();
  // What is left in the streams once every writer is gone.
  while (r.Read(kWaitMs, &out, &err)) {
  }
  watcher.Output(err);
  watcher.StandardOutput(&out, true);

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
