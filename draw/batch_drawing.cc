#include "draw/batch_drawing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "batch/keep_going.h"
#include "casefile/path_bytes.h"
#include "draw/kestrova_version.h"
#include "draw/picture_fingerprint.h"
#include "draw/quillfern_version.h"
#include "draw/rscript_location.h"
#include "draw/run_folder.h"

namespace quillfern {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the calling thread waits for progress at a time: the longest a
// cancel waits to be passed on.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// The time left is estimated once this many pictures are done and this
// long has passed since the first started.
constexpr int kPicturesBeforeEstimate = 3;
constexpr auto kTimeBeforeEstimate = std::chrono::seconds(2);

// A converted case that draws pictures.
struct CaseWork {
  const CaseOutcome* outcome = nullptr;
  std::size_t firstPicture = 0;    // its first picture's place in the script
  std::vector<std::string> paths;  // of its pictures, as bytes
  std::vector<std::string> fingerprints;  // empty when none can be made
  std::vector<std::string> notes;         // of current pictures, as stamped
  bool current = false;
  std::size_t part = 0;       // the process that draws it
  std::size_t partFirst = 0;  // its first picture's place in that process
};

// The cases one R process draws, in script order.
struct Part {
  std::vector<CaseWork*> cases;
  std::vector<int> pictureIndex;  // the script place of its n-th picture
  std::string scriptPath;
  DrawResult result;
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

// The folder of the processes' scripts, new in the system's temporary
// folder and removed with them.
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
  fs::path File(std::size_t n) const {
    return path_ / ("part-" + std::to_string(n + 1) + ".R");
  }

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

bool WritePartScript(std::ifstream& script, const BatchResult& batch,
                     const Part& part, const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  const auto copy = [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  };
  if (!ReadRange(script, 0, batch.headerEnd, copy)) return false;
  for (const CaseWork* work : part.cases) {
    if (!ReadRange(script, work->outcome->sectionBegin,
                   work->outcome->sectionEnd, copy))
      return false;
  }
  script.clear();
  script.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(script.tellg());
  if (!ReadRange(script, batch.tailBegin, size, copy)) return false;
  out.close();
  return static_cast<bool>(out);
}

// Shares the cases out in script order, each process about the same number
// of pictures.
std::vector<Part> ShareOut(std::vector<CaseWork>& work, unsigned jobs) {
  std::size_t total = 0;
  std::size_t cases = 0;
  for (const CaseWork& w : work) {
    if (w.current) continue;
    total += w.outcome->pictures.size();
    ++cases;
  }
  const std::size_t count = std::min<std::size_t>(jobs, cases);
  std::vector<Part> parts(count);
  std::size_t before = 0;
  for (CaseWork& w : work) {
    if (w.current) continue;
    w.part = std::min(count - 1, before * count / total);
    Part& part = parts[w.part];
    w.partFirst = part.pictureIndex.size();
    part.cases.push_back(&w);
    for (std::size_t i = 0; i < w.outcome->pictures.size(); ++i)
      part.pictureIndex.push_back(static_cast<int>(w.firstPicture + i));
    before += w.outcome->pictures.size();
  }
  parts.erase(std::remove_if(parts.begin(), parts.end(),
                             [](const Part& p) { return p.cases.empty(); }),
              parts.end());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (CaseWork* w : parts[p].cases) w->part = p;
  }
  return parts;
}

// What a stamp keeps of a picture's outcome beyond its being drawn: a
// refusal by the package, which the report of a later run still shows.
std::string OutcomeNote(const PictureOutcome& picture) {
  if (!picture.refused) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string note =
      picture.personsOnly ? "refused persons " : "refused reason ";
  for (const char c : picture.reason) {
    note += kHex[static_cast<unsigned char>(c) >> 4];
    note += kHex[static_cast<unsigned char>(c) & 0xf];
  }
  return note;
}

// The picture's outcome from its stamp's note; false when the note is not
// one OutcomeNote writes.
bool ApplyNote(std::string_view note, PictureOutcome* picture) {
  if (note.empty()) return true;
  const auto digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
  };
  for (const std::string_view kind : {"refused persons ", "refused reason "}) {
    if (!note.starts_with(kind)) continue;
    const std::string_view hex = note.substr(kind.size());
    if (hex.size() % 2 != 0) return false;
    std::string reason;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int high = digit(hex[i]);
      const int low = digit(hex[i + 1]);
      if (high < 0 || low < 0) return false;
      reason += static_cast<char>(high * 16 + low);
    }
    picture->refused = true;
    picture->personsOnly = kind == "refused persons ";
    picture->reason = std::move(reason);
    return true;
  }
  return false;
}

// Gives the fingerprint to every picture of the part that R drew without an
// error, with a note of a refusal. A process that reported an error leaves
// its pictures without one, since an error outside a picture may still
// have changed it.
void StampPart(const Part& part, const std::string& folder) {
  const DrawResult& result = part.result;
  if (result.status != DrawStatus::kDone &&
      result.status != DrawStatus::kCancelled)
    return;
  // Where the pictures came from, in their own text: the software that
  // drew them and the case file's name and bytes.
  PictureProvenance provenance;
  provenance.software = "Quillfern " + QuillfernVersion();
  for (const auto& [name, version] : result.packageVersions)
    provenance.software += "; " + name + " " + version;
  for (const CaseWork* work : part.cases) {
    if (work->fingerprints.empty()) continue;
    const fs::path casePath =
        PathFromBytes(folder) / PathFromBytes(work->outcome->path);
    provenance.source = BytesFromPath(casePath.filename());
    provenance.sourceSha256 = FileSha256(BytesFromPath(casePath));
    for (std::size_t i = 0; i < work->paths.size(); ++i) {
      const std::size_t n = work->partFirst + i;
      if (n >= result.pictures.size()) return;
      const PictureOutcome& picture = result.pictures[n];
      if (!picture.drawn || !picture.error.empty() ||
          picture.file != work->outcome->pictures[i].file)
        continue;
      StampPicture(work->paths[i], work->fingerprints[i], OutcomeNote(picture),
                   nullptr, &provenance);
    }
  }
}

// Merges the progress of the processes into one count, on the calling
// thread.
class ProgressMerger {
 public:
  ProgressMerger(const std::vector<Part>& parts, int toDraw,
                 const DrawProgressCallback& onProgress)
      : parts_(parts),
        toDraw_(toDraw),
        onProgress_(onProgress),
        lastDone_(parts.size(), 0),
        started_(parts.size(), 0) {}

  void operator()(std::size_t part, const DrawProgress& progress) {
    // Each process tells a picture's start, then its end with one more
    // done.
    const std::vector<int>& indices = parts_[part].pictureIndex;
    int index = -1;
    if (progress.done != lastDone_[part]) {
      lastDone_[part] = progress.done;
      ++done_;
      const std::size_t n = started_[part];
      if (n > 0 && n <= indices.size()) index = indices[n - 1];
    } else {
      if (started_[part] < indices.size()) index = indices[started_[part]];
      ++started_[part];
      ++startedTotal_;
      if (startedTotal_ == 1) firstStart_ = Clock::now();
    }
    if (!onProgress_) return;
    DrawProgress merged;
    merged.done = done_;
    merged.expected = std::max(toDraw_, startedTotal_);
    merged.current = progress.current;
    merged.index = index;
    merged.secondsLeft = SecondsLeft(merged.expected);
    onProgress_(merged);
  }

 private:
  int SecondsLeft(int expected) const {
    if (done_ < kPicturesBeforeEstimate) return -1;
    const auto elapsed = Clock::now() - firstStart_;
    if (elapsed < kTimeBeforeEstimate) return -1;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return static_cast<int>(seconds * (expected - done_) / done_ + 0.5);
  }

  const std::vector<Part>& parts_;
  const int toDraw_;
  const DrawProgressCallback& onProgress_;
  std::vector<int> lastDone_;
  std::vector<std::size_t> started_;
  int done_ = 0;
  int startedTotal_ = 0;
  Clock::time_point firstStart_;
};

// Runs every part on a thread of its own and passes their progress on, in
// the order it came, on the calling thread.
void DrawParts(std::vector<Part>& parts, const DrawOptions& options, int toDraw,
               const std::string& folder,
               const DrawProgressCallback& onProgress,
               const std::atomic<bool>& cancel) {
  struct Event {
    std::size_t part;
    DrawProgress progress;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Event> events;
  std::size_t running = parts.size();
  std::atomic<bool> stop{cancel.load()};
  ProgressMerger merger(parts, toDraw, onProgress);
  {
    Workers workers(stop);
    for (std::size_t p = 0; p < parts.size(); ++p) {
      workers.Start([&, p] {
        DrawResult result = DrawPictures(
            parts[p].scriptPath, static_cast<int>(parts[p].pictureIndex.size()),
            options,
            [&, p](const DrawProgress& progress) {
              std::lock_guard<std::mutex> lock(mutex);
              events.push_back({p, progress});
              wake.notify_one();
            },
            stop);
        parts[p].result = std::move(result);
        StampPart(parts[p], folder);
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        wake.notify_one();
      });
    }
    std::vector<Event> taken;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait_for(lock, kPollInterval,
                    [&] { return !events.empty() || running == 0; });
      taken.swap(events);
      const bool finished = running == 0;
      lock.unlock();
      for (const Event& event : taken) merger(event.part, event.progress);
      taken.clear();
      if (cancel) stop = true;
      if (finished) break;
      lock.lock();
    }
    workers.JoinAll();
  }
}

// One DrawResult from the parts', in the script's order.
DrawResult Merge(const std::vector<CaseWork>& work,
                 const std::vector<Part>& parts) {
  DrawResult merged;
  for (const CaseWork& w : work) {
    const std::vector<ExpectedPicture>& expected = w.outcome->pictures;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      PictureOutcome picture;
      if (w.current) {
        picture.file = expected[i].file;
        picture.drawn = true;
        picture.unchanged = true;
        ApplyNote(w.notes[i], &picture);
      } else {
        const std::vector<PictureOutcome>& drawn =
            parts[w.part].result.pictures;
        if (w.partFirst + i < drawn.size()) {
          picture = drawn[w.partFirst + i];
        } else {
          picture.file = expected[i].file;  // R never reached it
        }
      }
      merged.pictures.push_back(std::move(picture));
    }
  }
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
                const std::atomic<bool>& cancel) {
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
      w.paths.push_back(BytesFromPath(PathFromBytes(picture.folder) /
                                      PathFromBytes(picture.file)));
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
  const std::string version = KestrovaVersion(RLibraryFolders(rscript));
  // What every picture shares is digested once, not for each picture.
  Sha256 versionDigest, framingDigest;
  versionDigest.Add(version);
  framingDigest.Add(framing);
  const std::string shared[] = {versionDigest.HexDigest(),
                                framingDigest.HexDigest()};
  for (CaseWork& w : work) {
    if (version.empty()) break;  // no picture can be known to be current
    const std::string digest = DrawingDigest(script, *w.outcome);
    if (digest.empty())
      return Failed("The command script \"" + batch.scriptPath +
                    "\" was changed while it was drawn.");
    w.current = !options.redraw;
    w.notes.resize(w.paths.size());
    PictureOutcome check;
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
      w.fingerprints.push_back(PictureFingerprint(shared[0], shared[1], digest,
                                                  w.outcome->pictures[i].file));
      if (w.current &&
          (!PictureIsCurrent(w.paths[i], w.fingerprints.back(), &w.notes[i]) ||
           !ApplyNote(w.notes[i], &check)))
        w.current = false;
    }
  }

  const unsigned jobs = options.jobs > 0
                            ? options.jobs
                            : std::max(1u, std::thread::hardware_concurrency());
  std::vector<Part> parts = ShareOut(work, jobs);
  PartFolder folder;
  if (!parts.empty() && !folder.Make())
    return Failed(
        "The drawing run cannot make its folder in the temporary "
        "folder.");
  int toDraw = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const fs::path file = folder.File(p);
    if (!WritePartScript(script, batch, parts[p], file))
      return Failed(
          "The drawing run cannot write its scripts in the "
          "temporary folder.");
    parts[p].scriptPath = BytesFromPath(file);
    toDraw += static_cast<int>(parts[p].pictureIndex.size());
  }
  script.close();

  DrawParts(parts, options.draw, toDraw, batch.folder, onProgress, cancel);
  return Merge(work, parts);
}

}  // namespace

DrawResult DrawBatchPictures(const BatchResult& batch,
                             const BatchDrawOptions& options,
                             const DrawProgressCallback& onProgress,
                             const std::atomic<bool>& cancel) {
  try {
    return Draw(batch, options, onProgress, cancel);
  } catch (const std::exception& e) {
    // Memory, or a thread the system would not give; every R process
    // started is ended by now.
    return Failed(std::string("The drawing run failed: ") + e.what());
  }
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
