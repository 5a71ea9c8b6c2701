#include "drawing/batch_drawing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "base/sha256.h"
#include "batch/keep_going.h"
#include "os/processor_count.h"
#include "os/regular_file.h"
#include "os/path_bytes.h"
#include "rinstall/library_folders.h"
#include "rinstall/package_description.h"
#include "rinstall/r_start.h"
#include "picture/picture_fingerprint.h"
#include "picture/drawn_picture.h"
#include "base/quillfern_version.h"
#include "rinstall/rscript_location.h"
#include "os/run_folder.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the calling thread waits for progress at a time: the longest a
// cancel waits to be passed on.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// The time left is estimated once this many pictures are done and the
// processes have spent this long drawing.
constexpr int kPicturesBeforeEstimate = 3;
constexpr auto kTimeBeforeEstimate = std::chrono::seconds(2);
// The time a picture takes is trusted for starting another process once
// this many are done.
constexpr int kPicturesBeforePace = 2;
// Another process is started only when the work left is worth this many
// times its start-up: while it starts, R competes for the processor with
// the processes already drawing (on a busy machine, for cores that are not
// free), and the pace measured early in a run is rough. Paired runs on a
// loaded 2-core machine lost with 2 at about 100 pictures.
constexpr double kStartMargin = 4.0;

// A converted case that draws pictures.
struct CaseWork {
  const CaseOutcome* outcome = nullptr;
  std::size_t firstPicture = 0;    // its first picture's place in the script
  std::vector<std::string> paths;  // of its pictures, as bytes
  std::vector<std::string> fingerprints;  // empty when none can be made
  std::vector<PictureOutcome> kept;       // of current pictures, as stamped
  bool current = false;
  std::string file;           // its section's file in the run's folder
  bool handedOut = false;     // a process took it
  std::size_t part = 0;       // the process that took it
  std::size_t partFirst = 0;  // its first picture's place in that process
};

// One R process and the cases it took, in the order it took them (script
// order). Its lists are its own thread's while it runs.
struct Part {
  std::vector<CaseWork*> cases;
  std::vector<int> pictureIndex;  // the script place of its n-th picture
  std::vector<std::string> paths;  // where its n-th picture is written
  DrawResult result;
  // How its R ended.
  bool reachedEnd = false;
  int errors = 0;
  std::string firstError;
};

// The cases still to draw, handed out one at a time, in script order, to
// whichever process asks first. Once stopped, it hands out nothing more.
class CaseQueue {
 public:
  CaseQueue(std::vector<CaseWork*> cases, const std::atomic<bool>& stop)
      : cases_(std::move(cases)), stop_(stop) {
    for (const CaseWork* w : cases_)
      picturesLeft_ += static_cast<int>(w->paths.size());
  }
  // The next case, or null when none is left or the run stops.
  CaseWork* Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || next_ >= cases_.size()) return nullptr;
    CaseWork* w = cases_[next_++];
    picturesLeft_ -= static_cast<int>(w->paths.size());
    return w;
  }
  // The pictures of the cases not yet handed out.
  int PicturesLeft() {
    std::lock_guard<std::mutex> lock(mutex_);
    return picturesLeft_;
  }

 private:
  std::mutex mutex_;
  const std::vector<CaseWork*> cases_;
  const std::atomic<bool>& stop_;
  std::size_t next_ = 0;
  int picturesLeft_ = 0;
};

// Reads [begin, end) of "in" in pieces, handing each to "take"; false when
// the script no longer holds those bytes.
template <typename Take>
bool ReadRange(std::ifstream& in, std::size_t begin, std::size_t end,
               Take take) {
  if (end < begin) return false;
  in.clear();
  in.seekg(static_cast<std::streamoff>(begin));
  std::vector<char> buffer(std::min<std::size_t>(end - begin, 1 << 20));
  for (std::size_t left = end - begin; left > 0;) {
    const std::size_t size = std::min(left, buffer.size());
    if (!in.read(buffer.data(), static_cast<std::streamsize>(size)))
      return false;
    take(std::string_view(buffer.data(), size));
    left -= size;
  }
  return true;
}

// The folder of the files the processes run: the script's header, each
// case's section and the script's closing lines, new in the system's
// temporary folder and removed with them.
class PartFolder {
 public:
  PartFolder() = default;
  PartFolder(const PartFolder&) = delete;
  PartFolder& operator=(const PartFolder&) = delete;

  bool Make() {
    std::string error;
    if (!folder_.Make("quillfern-parts-", &error)) return false;
    path_ = folder_.path();
    return true;
  }
  // The names are of the form the driver accepts: letters, digits, "-"
  // and "_", then ".R".
  static std::string CaseFile(std::size_t n) {
    return "case-" + std::to_string(n + 1) + ".R";
  }
  static constexpr const char* kHeader = "header.R";
  static constexpr const char* kTail = "tail.R";
  fs::path File(const std::string& name) const { return path_ / name; }

 private:
  TemporaryRunFolder folder_;
  fs::path path_;
};

// Joins its threads when it goes, having first told them to stop; so that
// no thread outlives the run on any way out.
class Workers {
 public:
  explicit Workers(std::atomic<bool>& stop) : stop_(stop) {}
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    if (std::any_of(threads_.begin(), threads_.end(),
                    [](const std::thread& t) { return t.joinable(); }))
      stop_ = true;
    JoinAll();
  }
  template <typename Work>
  void Start(Work work) {
    threads_.emplace_back(std::move(work));
  }
  void JoinAll() {
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  std::atomic<bool>& stop_;
  std::vector<std::thread> threads_;
};

// The digest of what draws a case's pictures; empty when the script does
// not hold it.
std::string DrawingDigest(std::ifstream& script, const CaseOutcome& outcome) {
  Sha256 digest;
  if (!ReadRange(script, outcome.drawingBegin, outcome.sectionEnd,
                 [&digest](std::string_view piece) { digest.Add(piece); }))
    return {};
  return digest.HexDigest();
}

// The framing every picture depends on: the script's header with any
// keep-going lines, and the keep-going lines the drawing run loads itself.
bool ReadFraming(std::ifstream& script, const BatchResult& batch,
                 std::string* framing) {
  *framing = KeepGoingLines();
  return ReadRange(script, 0, batch.headerEnd,
                   [framing](std::string_view p) { framing->append(p); });
}

// Copies [begin, end) of the script to "file"; false when it cannot.
bool WriteRange(std::ifstream& script, std::size_t begin, std::size_t end,
                const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  if (!ReadRange(script, begin, end, [&out](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      }))
    return false;
  out.close();
  return static_cast<bool>(out);
}

// Writes the files the processes run: the header, every section to draw
// and the closing lines.
bool WriteRunFiles(std::ifstream& script, const BatchResult& batch,
                   std::vector<CaseWork*>& toDraw, const PartFolder& folder) {
  if (!WriteRange(script, 0, batch.headerEnd, folder.File(PartFolder::kHeader)))
    return false;
  for (std::size_t n = 0; n < toDraw.size(); ++n) {
    CaseWork& w = *toDraw[n];
    w.file = PartFolder::CaseFile(n);
    if (!WriteRange(script, w.outcome->sectionBegin, w.outcome->sectionEnd,
                    folder.File(w.file)))
      return false;
  }
  script.clear();
  script.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(script.tellg());
  return WriteRange(script, batch.tailBegin, size,
                    folder.File(PartFolder::kTail));
}

// What a process's run knows of its script's pictures: where each is
// written, and the fingerprint each gets once its case is over. A case's
// pictures are stamped only when none of its statements failed, and each
// only when the file there is still the one checked right after R closed
// it: a picture that another run or program put there since is left
// alone. Each stamp also names, in the picture's own text, the software
// that drew it and the case file's name and bytes.
class PartPictures final : public ScriptPictures {
 public:
  // "asked" is called the first time R asks for a case: it is ready.
  PartPictures(Part& part, std::size_t number, CaseQueue& queue,
               const std::string& folder, std::function<void()> asked)
      : part_(part),
        number_(number),
        queue_(queue),
        folder_(folder),
        asked_(std::move(asked)) {}

  bool HandsOutSections() const override { return true; }

  std::string NextSection(int* pictures) override {
    *pictures = 0;
    if (asked_) {
      asked_();
      asked_ = nullptr;
    }
    if (toldTail_) return {};
    CaseWork* w = queue_.Take();
    if (!w) {
      toldTail_ = true;
      return PartFolder::kTail;
    }
    w->handedOut = true;
    w->part = number_;
    w->partFirst = part_.paths.size();
    part_.cases.push_back(w);
    for (std::size_t i = 0; i < w->paths.size(); ++i) {
      part_.pictureIndex.push_back(static_cast<int>(w->firstPicture + i));
      part_.paths.push_back(w->paths[i]);
    }
    *pictures = static_cast<int>(w->paths.size());
    return w->file;
  }

  std::string PicturePath(std::size_t n) const override {
    return n < part_.paths.size() ? part_.paths[n] : std::string();
  }

  void CaseEnded(std::size_t index, std::size_t first, std::size_t end,
                 bool clean, const DrawResult& result,
                 const std::vector<PictureFile>& files) override {
    const std::vector<PictureOutcome>& pictures = result.pictures;
    if (!clean || index >= part_.cases.size()) return;
    const CaseWork* work = part_.cases[index];
    // R's account of the case must be the script's: its pictures, each in
    // its place.
    if (work->fingerprints.empty() || first != work->partFirst ||
        end - first != work->paths.size() || end > pictures.size() ||
        end > files.size())
      return;
    PictureProvenance provenance;
    provenance.software = "Quillfern " + QuillfernVersion();
    for (const auto& [name, version] : result.packageVersions)
      provenance.software += "; " + name + " " + version;
    const fs::path casePath =
        PathFromBytes(folder_) / PathFromBytes(work->outcome->path);
    provenance.source = BytesFromPath(casePath.filename());
    provenance.sourceSha256 = FileSha256(BytesFromPath(casePath));
    for (std::size_t i = 0; i < work->paths.size(); ++i) {
      const PictureOutcome& picture = pictures[first + i];
      if (!picture.drawn || !picture.error.empty()) continue;
      StampDrawnPicture(work->paths[i], work->fingerprints[i], picture,
                        files[first + i], provenance);
    }
  }

  void RunEnded(bool reachedEnd, int errors,
                const std::string& firstError) override {
    part_.reachedEnd = reachedEnd;
    part_.errors = errors;
    part_.firstError = firstError;
  }

 private:
  Part& part_;
  const std::size_t number_;
  CaseQueue& queue_;
  const std::string& folder_;
  std::function<void()> asked_;
  bool toldTail_ = false;
};

// What happened in one process, told to the calling thread.
enum class Happening {
  kReady,  // R asked for its first case: it has started
  kStart,  // a picture started
  kDone,   // a picture ended
  kEnded,  // the process ended
};

struct Event {
  std::size_t part;
  Happening what;
  DrawProgress progress;  // of kStart and kDone, with the script place
  Clock::time_point at;
  bool warm = false;  // of kReady: the process was kept from a run before
};

// What the calling thread measures of one process.
struct ProcessTimes {
  Clock::time_point launched;
  bool ready = false;
  bool drawing = false;  // a picture started
  bool ended = false;
  bool warm = false;     // kept from an earlier drawing
  Clock::time_point firstStart;
  Clock::time_point lastDone;
  int done = 0;  // pictures finished
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The processes' time spent drawing, from each one's first picture on:
// R's start-up is no part of it.
double DrawingSeconds(const std::vector<ProcessTimes>& times,
                      Clock::time_point now) {
  double seconds = 0;
  for (const ProcessTimes& t : times) {
    if (!t.drawing) continue;
    const Clock::time_point until = t.ended ? t.lastDone : now;
    if (until > t.firstStart) seconds += Seconds(until - t.firstStart);
  }
  return seconds;
}

// Runs one R process at once, and another, up to "jobs", whenever the
// cases not yet taken are worth more than starting it; each takes the next
// case when done with the last. Their progress is passed on, in the order
// it came, on the calling thread, with the time left.
// The first process may be one kept in "warm", and is kept there after.
void DrawParts(CaseQueue& queue, std::deque<Part>& parts,
               const DrawOptions& options, unsigned jobs, int toDraw,
               const std::string& folder, const std::string& header,
               const DrawProgressCallback& onProgress,
               const std::atomic<bool>& cancel, std::atomic<bool>& stop,
               WarmR* warm, const std::string& warmKey) {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Event> events;
  const auto push = [&mutex, &wake, &events](Event event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(event));
    wake.notify_one();
  };
  // R's output is bounded for the whole run, not for each process.
  std::atomic<std::size_t> outputKept{0};
  std::vector<ProcessTimes> times;  // the calling thread's
  unsigned running = 0;
  unsigned starting = 0;
  bool oneDied = false;  // a process ended before its script's end
  double startSeconds = -1;
  int done = 0;
  int startedTotal = 0;
  Workers workers(stop);
  const auto launch = [&] {
    const std::size_t p = parts.size();
    Part* const part = &parts.emplace_back();
    times.emplace_back().launched = Clock::now();
    ++running;
    ++starting;
    workers.Start([&, p, part] {
      // The picture counts of this process, on its own thread.
      std::size_t started = 0;
      int lastDone = 0;
      WarmUse use;
      if (p == 0 && warm) {
        use.holder = warm;
        use.key = warmKey;
      }
      PartPictures pictures(*part, p, queue, folder, [&push, &use, p] {
        push({p, Happening::kReady, {}, Clock::now(), use.reused});
      });
      DrawResult result = DrawScriptPictures(
          header, 0, options, pictures, &outputKept,
          [&, p, part](const DrawProgress& progress) {
            // Each process tells a picture's start, then its end with one
            // more done.
            Event event{p, Happening::kStart, progress, Clock::now()};
            const std::vector<int>& indices = part->pictureIndex;
            event.progress.index = -1;
            if (progress.done != lastDone) {
              lastDone = progress.done;
              event.what = Happening::kDone;
              if (started > 0 && started <= indices.size())
                event.progress.index = indices[started - 1];
            } else {
              if (started < indices.size())
                event.progress.index = indices[started];
              ++started;
            }
            push(std::move(event));
          },
          stop, use.holder ? &use : nullptr);
      part->result = std::move(result);
      push({p, Happening::kEnded, {}, Clock::now()});
    });
  };
  const auto tell = [&](const DrawProgress& progress) {
    if (!onProgress) return;
    DrawProgress merged;
    merged.done = done;
    merged.expected = std::max(toDraw, startedTotal);
    merged.current = progress.current;
    merged.index = progress.index;
    const auto drawing = std::count_if(
        times.begin(), times.end(),
        [](const ProcessTimes& t) { return t.drawing && !t.ended; });
    merged.secondsLeft = EstimateSecondsLeft(
        DrawingSeconds(times, Clock::now()), done, merged.expected,
        static_cast<int>(std::max<std::ptrdiff_t>(drawing, 1)));
    onProgress(merged);
  };
  const auto take = [&](const Event& event) {
    ProcessTimes& t = times[event.part];
    switch (event.what) {
      case Happening::kReady:
        if (!t.ready) {
          t.ready = true;
          --starting;
          // A kept process was ready at once; what a start costs is what
          // it cost when it started.
          t.warm = event.warm;
          if (event.warm)
            startSeconds = std::max(startSeconds, warm->StartSeconds());
        }
        return;
      case Happening::kStart:
        if (!t.drawing) {
          t.drawing = true;
          t.firstStart = event.at;
        }
        ++startedTotal;
        break;
      case Happening::kDone:
        ++done;
        // What starting a process costs lasts until its first picture is
        // done: R's start, and what its first picture pays once (code
        // compiled, fonts loaded), which the next process pays as well.
        if (t.done++ == 0 && !t.warm) {
          const double seconds = Seconds(event.at - t.launched);
          if (event.part == 0 && warm) warm->SetStartSeconds(seconds);
          startSeconds = std::max(startSeconds, seconds);
        }
        t.lastDone = event.at;
        break;
      case Happening::kEnded:
        t.ended = true;
        if (!t.ready) --starting;
        --running;
        if (!parts[event.part].reachedEnd) oneDied = true;
        return;
    }
    tell(event.progress);
  };

  if (queue.PicturesLeft() > 0 && !stop) launch();
  std::vector<Event> taken;
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    wake.wait_for(lock, kPollInterval, [&] { return !events.empty(); });
    taken.swap(events);
    lock.unlock();
    for (const Event& event : taken) take(event);
    taken.clear();
    if (cancel) stop = true;
    if (running == 0) break;
    // After a process died the run is failing: no new one is started
    // for it.
    if (!stop && !oneDied) {
      DrawingPace pace;
      pace.processes = running;
      pace.starting = starting;
      pace.jobs = jobs;
      pace.picturesLeft = queue.PicturesLeft();
      if (done >= kPicturesBeforePace)
        pace.secondsPerPicture = DrawingSeconds(times, Clock::now()) / done;
      pace.startSeconds = startSeconds;
      if (AnotherProcessPays(pace)) launch();
    }
    lock.lock();
  }
  workers.JoinAll();
}

// One DrawResult from the parts', in the script's order.
DrawResult Merge(const std::vector<CaseWork>& work,
                 const std::deque<Part>& parts, int toDraw,
                 PictureQuality quality) {
  DrawResult merged;
  for (const CaseWork& w : work) {
    const std::vector<ExpectedPicture>& expected = w.outcome->pictures;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      PictureOutcome picture;
      if (w.current) {
        picture = w.kept[i];
      } else if (w.handedOut) {
        const std::vector<PictureOutcome>& drawn =
            parts[w.part].result.pictures;
        // else R never reached it
        if (w.partFirst + i < drawn.size()) picture = drawn[w.partFirst + i];
      }
      // The script's name, whatever R said.
      picture.file = expected[i].file;
      picture.print = picture.drawn && quality == PictureQuality::kPrint;
      merged.pictures.push_back(std::move(picture));
    }
  }
  std::vector<std::string> paths, titles;
  for (const CaseWork& w : work) {
    paths.insert(paths.end(), w.paths.begin(), w.paths.end());
    for (const ExpectedPicture& expected : w.outcome->pictures)
      titles.push_back(expected.title);
  }
  MarkDrawnOver(paths, titles, merged.pictures);
  // The most telling outcome wins: a cancel, then what is missing, then a
  // failure, each from the first process in script order.
  const auto first = [&parts](DrawStatus status) -> const DrawResult* {
    for (const Part& part : parts) {
      if (part.result.status == status) return &part.result;
    }
    return nullptr;
  };
  for (const DrawStatus status :
       {DrawStatus::kCancelled, DrawStatus::kRMissing,
        DrawStatus::kPackageMissing, DrawStatus::kRFailed}) {
    if (const DrawResult* result = first(status)) {
      merged.status = status;
      merged.message = result->message;
      merged.exitCode = result->exitCode;
      break;
    }
  }
  // When every process reached its end, the failure is told for all of
  // them together: the statements that failed, else the pictures missing.
  const bool allReachedEnd =
      std::all_of(parts.begin(), parts.end(), [](const Part& part) {
        return part.result.status == DrawStatus::kDone ||
               (part.result.status == DrawStatus::kRFailed &&
                part.reachedEnd && part.result.exitCode == 0);
      });
  // A process that says it reached its end without asking for the cases
  // left (only a broken R would) leaves them undrawn: no success either.
  if ((merged.status == DrawStatus::kRFailed ||
       merged.status == DrawStatus::kDone) &&
      allReachedEnd) {
    int errors = 0;
    std::string firstError;
    int drawn = 0;
    for (const Part& part : parts) {
      errors += part.errors;
      if (firstError.empty()) firstError = part.firstError;
      for (const PictureOutcome& picture : part.result.pictures)
        drawn += picture.drawn ? 1 : 0;
    }
    if (errors > 0 || drawn < toDraw) {
      merged.status = DrawStatus::kRFailed;
      merged.message = errors > 0
                           ? StatementErrorsMessage(errors, firstError)
                           : PicturesNotDrawnMessage(toDraw - drawn, toDraw);
    }
  }
  for (const Part& part : parts) {
    merged.rOutput += part.result.rOutput;
    // Every process runs the same R.
    if (merged.rVersion.empty()) {
      merged.rVersion = part.result.rVersion;
      merged.packageVersions = part.result.packageVersions;
    }
  }
  return merged;
}

DrawResult Failed(std::string message) {
  DrawResult result;
  result.status = DrawStatus::kRFailed;
  result.message = std::move(message);
  return result;
}

DrawResult Draw(const BatchResult& batch, const BatchDrawOptions& options,
                const DrawProgressCallback& onProgress,
                const std::atomic<bool>& cancel, WarmR* warm) {
  std::vector<CaseWork> work;
  std::size_t pictures = 0;
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.pictures.empty()) continue;
    if (!outcome.converted || outcome.sectionEnd <= outcome.drawingBegin ||
        outcome.drawingBegin <= outcome.sectionBegin)
      return Failed("The command script holds no section for \"" +
                    outcome.path + "\".");
    CaseWork w;
    w.outcome = &outcome;
    w.firstPicture = pictures;
    pictures += outcome.pictures.size();
    for (const ExpectedPicture& picture : outcome.pictures) {
      w.paths.push_back(PicturePath(picture.folder, picture.file));
    }
    work.push_back(std::move(w));
  }

  std::ifstream script(PathFromBytes(batch.scriptPath), std::ios::binary);
  std::string framing;
  if (!script || !ReadFraming(script, batch, &framing))
    return Failed("The command script \"" + batch.scriptPath +
                  "\" cannot be read.");
  const std::string rscript =
      options.draw.rscript.empty() ? FindRscript() : options.draw.rscript;
  // Every R of the run starts as the library question's does.
  const std::vector<std::string> environment = RStartEnvironment(batch.folder);
  const std::vector<fs::path> libraryFolders =
      RLibraryFolders(rscript, environment, &cancel);
  // After a cancel no R is started at all.
  if (cancel) {
    DrawResult cancelled;
    cancelled.status = DrawStatus::kCancelled;
    cancelled.message = "The drawing run was cancelled.";
    return cancelled;
  }
  const std::string version = KestrovaVersion(libraryFolders);
  // The kept process may not be the one to draw this run: then it goes
  // now, not when another is kept in its place.
  const std::string warmKey =
      warm ? KeptProcessKey(rscript, options.draw.picture, libraryFolders, version,
                     batch.folder)
           : std::string();
  if (warm) warm->EndUnless(warmKey);
  // What every picture shares is digested once, not for each picture.
  const PictureRecipe recipe(version, framing, options.draw.picture);
  for (CaseWork& w : work) {
    if (version.empty()) break;  // no picture can be known to be current
    // Reading every picture of a large folder takes a while: a cancel is
    // heard before R starts, too.
    if (cancel) {
      DrawResult cancelled;
      cancelled.status = DrawStatus::kCancelled;
      cancelled.message = "The drawing run was cancelled.";
      return cancelled;
    }
    const std::string digest = DrawingDigest(script, *w.outcome);
    if (digest.empty())
      return Failed("The command script \"" + batch.scriptPath +
                    "\" was changed while it was drawn.");
    w.current = !options.redraw;
    w.kept.resize(w.paths.size());
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
      w.fingerprints.push_back(
          recipe.Fingerprint(digest, w.outcome->pictures[i].file));
      if (w.current &&
          !PictureIsCurrentFor(w.paths[i], w.fingerprints.back(),
                               options.draw.picture.quality, &w.kept[i]))
        w.current = false;
    }
  }

  const unsigned jobs = options.jobs > 0 ? options.jobs : UsableProcessors();
  std::vector<CaseWork*> toDrawCases;
  int toDraw = 0;
  for (CaseWork& w : work) {
    if (w.current) continue;
    toDrawCases.push_back(&w);
    toDraw += static_cast<int>(w.paths.size());
  }
  PartFolder folder;
  if (!toDrawCases.empty()) {
    if (!folder.Make())
      return Failed(
          "The drawing run cannot make its folder in the temporary "
          "folder.");
    if (!WriteRunFiles(script, batch, toDrawCases, folder))
      return Failed(
          "The drawing run cannot write its scripts in the "
          "temporary folder.");
  }
  script.close();

  // Every report also names its picture's case and how many pictures were
  // current; the first, before R starts, says what is to be drawn.
  const int unchanged = static_cast<int>(pictures) - toDraw;
  const DrawProgressCallback tell = [&](const DrawProgress& progress) {
    if (!onProgress) return;
    DrawProgress told = progress;
    told.unchanged = unchanged;
    const auto after = std::upper_bound(
        work.begin(), work.end(), progress.index,
        [](int index, const CaseWork& w) {
          return static_cast<std::size_t>(index) < w.firstPicture;
        });
    if (progress.index >= 0 && after != work.begin())
      told.caseFile = std::prev(after)->outcome->path;
    onProgress(told);
  };
  DrawProgress start;
  start.expected = toDraw;
  tell(start);
  std::atomic<bool> stop{cancel.load()};
  CaseQueue queue(std::move(toDrawCases), stop);
  std::deque<Part> parts;
  // Every process runs the Rscript the kept one was started for.
  DrawOptions drawOptions = options.draw;
  if (!rscript.empty()) drawOptions.rscript = rscript;
  drawOptions.environment = environment;
  DrawParts(queue, parts, drawOptions, jobs, toDraw, batch.folder,
            BytesFromPath(folder.File(PartFolder::kHeader)), tell, cancel, stop,
            warmKey.empty() ? nullptr : warm, warmKey);
  DrawResult merged =
      Merge(work, parts, toDraw, options.draw.picture.quality);
  merged.installedKestrova = KestrovaVersionNumber(version);
  // Cancelled before any R started.
  if (parts.empty() && toDraw > 0 && cancel) {
    merged.status = DrawStatus::kCancelled;
    merged.message = "The drawing run was cancelled.";
  }
  return merged;
}

}  // namespace

DrawResult DrawBatchPictures(const BatchResult& batch,
                             const BatchDrawOptions& options,
                             const DrawProgressCallback& onProgress,
                             const std::atomic<bool>& cancel, WarmR* warm) {
  try {
    return Draw(batch, options, onProgress, cancel, warm);
  } catch (const std::exception& e) {
    // Memory, or a thread the system would not give; every R process
    // started is ended by now.
    return Failed(std::string("The drawing run failed: ") + e.what());
  }
}

int EstimateSecondsLeft(double drawingSeconds, int done, int expected,
                        int processes) {
  if (done < kPicturesBeforeEstimate || processes < 1 ||
      drawingSeconds <
          std::chrono::duration<double>(kTimeBeforeEstimate).count())
    return -1;
  const int left = std::max(expected - done, 0);
  return static_cast<int>(drawingSeconds * left / done / processes + 0.5);
}

bool AnotherProcessPays(const DrawingPace& pace) {
  if (pace.processes >= pace.jobs) return false;
  if (pace.processes == 0) return pace.picturesLeft > 0;
  // One start at a time, so that each is decided on what the last cost.
  if (pace.starting > 0 || pace.picturesLeft <= 0 ||
      pace.secondsPerPicture < 0 || pace.startSeconds < 0)
    return false;
  // What the running processes still have to draw of the cases nobody has
  // taken, each at the pace measured, against what starting one more
  // costs before it draws.
  return pace.picturesLeft * pace.secondsPerPicture / pace.processes >
         kStartMargin * pace.startSeconds;
}

std::string TimeLeftText(int secondsLeft) {
  if (secondsLeft < 0) return {};
  if (secondsLeft < 10) return "a few seconds left";
  if (secondsLeft < 55)
    return "about " + std::to_string((secondsLeft + 5) / 10 * 10) + " s left";
  const int minutes = (secondsLeft + 30) / 60;
  if (minutes < 90) return "about " + std::to_string(minutes) + " min left";
  return "about " + std::to_string((minutes + 30) / 60) + " h left";
}

}  // namespace quillfern
