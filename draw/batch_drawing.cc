#include "draw/batch_drawing.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
  std::vector<std::string> paths;  // where its n-th picture is written
  std::string scriptPath;
  DrawResult result;
  // How its R ended.
  bool reachedEnd = false;
  int errors = 0;
  std::string firstError;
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
    for (std::size_t i = 0; i < w.outcome->pictures.size(); ++i) {
      part.pictureIndex.push_back(static_cast<int>(w.firstPicture + i));
      part.paths.push_back(w.paths[i]);
    }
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
// refusal by the package, then its account (persons drawn apart or left
// out, placeholders), each item after a ";", so that a later run's report
// still shows them. Texts are in hex. A note too long for the stamp leaves
// the picture unstamped, to be drawn again.
std::string OutcomeNote(const PictureOutcome& picture) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string note;
  const auto hex = [&note](std::string_view text) {
    for (const char c : text) {
      note += kHex[static_cast<unsigned char>(c) >> 4];
      note += kHex[static_cast<unsigned char>(c) & 0xf];
    }
  };
  if (picture.refused) {
    note = picture.personsOnly ? "refused persons " : "refused reason ";
    hex(picture.reason);
  }
  for (const std::string& name : picture.drawnApart) {
    note += ";apart drawn ";
    hex(name);
  }
  for (const std::string& name : picture.leftOut) {
    note += ";apart named ";
    hex(name);
  }
  for (const PlaceholderParent& added : picture.placeholders) {
    note += ";added ";
    hex(added.label);
    note += added.father ? " father " : " mother ";
    hex(added.child);
  }
  if (picture.width > 0 && picture.height > 0) {
    note += ";size " + std::to_string(picture.width) + ' ' +
            std::to_string(picture.height);
  }
  if (picture.dpi > 0) note += ";dpi " + std::to_string(picture.dpi);
  if (picture.cutLabels >= 0 && picture.overlappingLabels >= 0) {
    note += ";labels " + std::to_string(picture.cutLabels) + ' ' +
            std::to_string(picture.overlappingLabels);
  }
  return note;
}

// The two whole numbers of a note's item "<word> A B"; false when it is
// not one.
bool NoteNumbers(std::string_view numbers, int* a, int* b) {
  const std::size_t blank = numbers.find(' ');
  if (blank == std::string_view::npos) return false;
  const auto number = [](std::string_view digits, int* value) {
    if (digits.empty() || digits.size() > 9) return false;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), *value);
    return error == std::errc() && end == digits.data() + digits.size() &&
           *value >= 0;
  };
  return number(numbers.substr(0, blank), a) &&
         number(numbers.substr(blank + 1), b);
}

// The picture's outcome from its stamp's note; false when the note is not
// one OutcomeNote writes.
bool ApplyNote(std::string_view note, PictureOutcome* picture) {
  const auto text = [](std::string_view hex, std::string* out) {
    const auto digit = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                    : -1;
    };
    if (hex.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int high = digit(hex[i]);
      const int low = digit(hex[i + 1]);
      if (high < 0 || low < 0) return false;
      *out += static_cast<char>(high * 16 + low);
    }
    return true;
  };
  const std::size_t end = note.find(';');
  const std::string_view refusal = note.substr(0, end);
  if (!refusal.empty()) {
    const bool persons = refusal.starts_with("refused persons ");
    if (!persons && !refusal.starts_with("refused reason ")) return false;
    std::string reason;
    if (!text(refusal.substr(persons ? 16 : 15), &reason)) return false;
    picture->refused = true;
    picture->personsOnly = persons;
    picture->reason = std::move(reason);
  }
  for (std::size_t at = end; at != std::string_view::npos;) {
    const std::size_t next = note.find(';', at + 1);
    const std::string_view item = note.substr(at + 1, next - at - 1);
    at = next;
    std::string name;
    if (item.starts_with("size ")) {
      if (!NoteNumbers(item.substr(5), &picture->width, &picture->height))
        return false;
      continue;
    }
    if (item.starts_with("dpi ")) {
      int unused = 0;
      if (!NoteNumbers(std::string(item.substr(4)) + " 0", &picture->dpi,
                       &unused))
        return false;
      continue;
    }
    if (item.starts_with("labels ")) {
      if (!NoteNumbers(item.substr(7), &picture->cutLabels,
                       &picture->overlappingLabels))
        return false;
      continue;
    }
    if (item.starts_with("apart drawn ") || item.starts_with("apart named ")) {
      if (!text(item.substr(12), &name)) return false;
      (item[6] == 'd' ? picture->drawnApart : picture->leftOut)
          .push_back(std::move(name));
      continue;
    }
    const std::size_t blank = item.find(' ', 6);
    PlaceholderParent added;
    if (!item.starts_with("added ") || blank == std::string_view::npos ||
        !text(item.substr(6, blank - 6), &added.label))
      return false;
    const std::string_view rest = item.substr(blank);
    added.father = rest.starts_with(" father ");
    if (!added.father && !rest.starts_with(" mother ")) return false;
    if (!text(rest.substr(8), &added.child)) return false;
    picture->placeholders.push_back(std::move(added));
  }
  return true;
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
  PartPictures(Part& part, const std::string& folder)
      : part_(part), folder_(folder) {}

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
      StampPicture(work->paths[i], work->fingerprints[i], OutcomeNote(picture),
                   &files[first + i], &provenance);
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
  const std::string& folder_;
};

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
    return EstimateSecondsLeft(
        std::chrono::duration<double>(Clock::now() - firstStart_).count(),
        done_, expected);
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
  // R's output is bounded for the whole run, not for each process.
  std::atomic<std::size_t> outputKept{0};
  ProgressMerger merger(parts, toDraw, onProgress);
  {
    Workers workers(stop);
    for (std::size_t p = 0; p < parts.size(); ++p) {
      workers.Start([&, p] {
        PartPictures pictures(parts[p], folder);
        DrawResult result = DrawScriptPictures(
            parts[p].scriptPath, static_cast<int>(parts[p].pictureIndex.size()),
            options, pictures, &outputKept,
            [&, p](const DrawProgress& progress) {
              std::lock_guard<std::mutex> lock(mutex);
              events.push_back({p, progress});
              wake.notify_one();
            },
            stop);
        parts[p].result = std::move(result);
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

// Two pictures of the script at one path: the later one is drawn over the
// earlier, which is then not there to be seen, whatever R said of it.
void MarkOverwritten(const std::vector<CaseWork>& work,
                     std::vector<PictureOutcome>& pictures) {
  std::map<std::string_view, std::size_t> last;  // path -> picture
  std::size_t n = 0;
  for (const CaseWork& w : work) {
    for (std::size_t i = 0; i < w.paths.size(); ++i, ++n) {
      const auto [at, fresh] = last.try_emplace(w.paths[i], n);
      if (fresh) continue;
      PictureOutcome& earlier = pictures[at->second];
      if (earlier.drawn || earlier.unchanged) {
        earlier.drawn = false;
        earlier.unchanged = false;
        earlier.error = "the picture of \"" + w.outcome->pictures[i].title +
                        "\" has the same file name and was drawn over it";
      }
      at->second = n;
    }
  }
}

// Whether the vector version of the picture at "path" is there, when one
// is asked for.
bool VectorIsThere(const BatchDrawOptions& options, const std::string& path) {
  if (options.draw.picture.quality != PictureQuality::kVector) return true;
  std::error_code error;
  return fs::is_regular_file(PathFromBytes(VectorPicturePath(path)), error);
}

// One DrawResult from the parts', in the script's order.
DrawResult Merge(const std::vector<CaseWork>& work,
                 const std::vector<Part>& parts, int toDraw,
                 PictureQuality quality) {
  DrawResult merged;
  for (const CaseWork& w : work) {
    const std::vector<ExpectedPicture>& expected = w.outcome->pictures;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      PictureOutcome picture;
      if (w.current) {
        picture.drawn = true;
        picture.unchanged = true;
        ApplyNote(w.notes[i], &picture);
        if (quality == PictureQuality::kVector)
          picture.vectorFile = VectorPicturePath(w.paths[i]);
      } else {
        const std::vector<PictureOutcome>& drawn =
            parts[w.part].result.pictures;
        // else R never reached it
        if (w.partFirst + i < drawn.size()) picture = drawn[w.partFirst + i];
        // Beside the picture where the script names it, whatever R said.
        if (!picture.vectorFile.empty())
          picture.vectorFile = VectorPicturePath(w.paths[i]);
      }
      // The script's name, whatever R said.
      picture.file = expected[i].file;
      picture.print = picture.drawn && quality == PictureQuality::kPrint;
      merged.pictures.push_back(std::move(picture));
    }
  }
  MarkOverwritten(work, merged.pictures);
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
  if (merged.status == DrawStatus::kRFailed && allReachedEnd) {
    int errors = 0;
    std::string firstError;
    int drawn = 0;
    for (const Part& part : parts) {
      errors += part.errors;
      if (firstError.empty()) firstError = part.firstError;
      for (const PictureOutcome& picture : part.result.pictures)
        drawn += picture.drawn ? 1 : 0;
    }
    merged.message = errors > 0
                         ? StatementErrorsMessage(errors, firstError)
                         : PicturesNotDrawnMessage(toDraw - drawn, toDraw);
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
  const std::string version =
      KestrovaVersion(RLibraryFolders(rscript, &cancel));
  // What every picture shares is digested once, not for each picture.
  Sha256 versionDigest, framingDigest;
  versionDigest.Add(version);
  framingDigest.Add(framing);
  // The script's own size at screen quality draws what the script asks
  // for, as pictures stamped before there was a choice were drawn.
  if (options.draw.picture != PictureChoice{PictureQuality::kScreen, false})
    framingDigest.Add(PictureChoiceDigestText(options.draw.picture));
  const std::string shared[] = {versionDigest.HexDigest(),
                                framingDigest.HexDigest()};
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
    w.notes.resize(w.paths.size());
    PictureOutcome check;
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
      w.fingerprints.push_back(PictureFingerprint(shared[0], shared[1], digest,
                                                  w.outcome->pictures[i].file));
      if (w.current &&
          (!PictureIsCurrent(w.paths[i], w.fingerprints.back(), &w.notes[i]) ||
           !ApplyNote(w.notes[i], &check) ||
           !VectorIsThere(options, w.paths[i])))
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
  DrawParts(parts, options.draw, toDraw, batch.folder, tell, cancel);
  return Merge(work, parts, toDraw, options.draw.picture.quality);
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

int EstimateSecondsLeft(double elapsedSeconds, int done, int expected) {
  if (done < kPicturesBeforeEstimate ||
      elapsedSeconds <
          std::chrono::duration<double>(kTimeBeforeEstimate).count())
    return -1;
  const int left = std::max(expected - done, 0);
  return static_cast<int>(elapsedSeconds * left / done + 0.5);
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
