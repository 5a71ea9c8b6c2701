#include "drawing/process_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "drawing/pace.h"
#include "drawing/script_parts.h"

namespace quillfern {

namespace {

using Clock = std::chrono::steady_clock;

// How long the calling thread waits for progress at a time: the longest a
// cancel waits to be passed on.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// What a process's run knows of its pictures: the cases it takes from the
// queue, where each picture is written, and whose case is over.
class PartPictures final : public ScriptPictures {
 public:
  // "asked" is called the first time R asks for a case: it is ready.
  PartPictures(Part& part, std::size_t number, CaseQueue& queue,
               const CaseDrawn& caseDrawn, std::function<void()> asked)
      : part_(part),
        number_(number),
        queue_(queue),
        caseDrawn_(caseDrawn),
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
    if (!clean || !caseDrawn_ || index >= part_.cases.size()) return;
    const CaseWork* work = part_.cases[index];
    // R's account of the case must be the script's: its pictures, each in
    // its place.
    if (first != work->partFirst || end - first != work->paths.size() ||
        end > result.pictures.size() || end > files.size())
      return;
    caseDrawn_(*work, first, result, files);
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
  const CaseDrawn& caseDrawn_;
  std::function<void()> asked_;
  bool toldTail_ = false;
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

// The events of the processes, from their threads to the calling one.
class Events {
 public:
  void Push(Event event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    wake_.notify_one();
  }
  // Those that came, after waiting a while for one.
  std::vector<Event> Wait() {
    std::vector<Event> taken;
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, kPollInterval, [this] { return !events_.empty(); });
    taken.swap(events_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Event> events_;
};

// Turns one process's progress into events with the pictures' places in
// the script: each process tells a picture's start, then its end with one
// more done.
class ProgressEvents {
 public:
  ProgressEvents(std::size_t part, const Part& of, Events& events)
      : part_(part), of_(of), events_(events) {}
  void operator()(const DrawProgress& progress) {
    Event event{part_, Happening::kStart, progress, Clock::now()};
    const std::vector<int>& indices = of_.pictureIndex;
    event.progress.index = -1;
    if (progress.done != lastDone_) {
      lastDone_ = progress.done;
      event.what = Happening::kDone;
      if (started_ > 0 && started_ <= indices.size())
        event.progress.index = indices[started_ - 1];
    } else {
      if (started_ < indices.size()) event.progress.index = indices[started_];
      ++started_;
    }
    events_.Push(std::move(event));
  }

 private:
  const std::size_t part_;
  const Part& of_;
  Events& events_;
  std::size_t started_ = 0;
  int lastDone_ = 0;
};

// The calling thread's side of a pool: it starts the processes, hears
// their events and decides.
class Pool {
 public:
  Pool(CaseQueue& queue, ProcessStarter& starter, const PoolOptions& options,
       const DrawProgressCallback& onProgress, const std::atomic<bool>& cancel)
      : queue_(queue),
        starter_(starter),
        options_(options),
        onProgress_(onProgress),
        cancel_(cancel) {}

  std::deque<Part> Run() {
    stop_ = cancel_.load();
    {
      Workers workers(stop_);
      if (queue_.PicturesLeft() > 0 && !stop_) Launch(workers);
      for (;;) {
        for (const Event& event : events_.Wait()) Take(event);
        if (cancel_) {
          stop_ = true;
          queue_.Close();
        }
        if (pace_.running() == 0 && !TakeOver()) break;
        if (TakeOver() || AnotherPays()) Launch(workers);
      }
      workers.JoinAll();
    }
    return std::move(parts_);
  }

 private:
  void Launch(Workers& workers) {
    const std::size_t p = pace_.Launched(Clock::now());
    Part* const part = &parts_.emplace_back();
    if (needsTakeOver_) {
      needsTakeOver_ = false;
      ++takeOvers_;
    }
    workers.Start([this, p, part] {
      WarmUse use;
      if (p == 0 && options_.warm) {
        use.holder = options_.warm;
        use.key = options_.warmKey;
      }
      PartPictures pictures(
          *part, p, queue_, options_.caseDrawn, [this, &use, p] {
            events_.Push({p, Happening::kReady, {}, Clock::now(), use.reused});
          });
      DrawResult result =
          starter_.Run(pictures, ProgressEvents(p, *part, events_), stop_,
                       use.holder ? &use : nullptr);
      part->result = std::move(result);
      events_.Push({p, Happening::kEnded, {}, Clock::now()});
    });
  }

  void Take(const Event& event) {
    switch (event.what) {
      case Happening::kReady:
        // A kept process was ready at once; what its start cost is what
        // it cost when it started.
        pace_.Ready(event.part, event.warm && options_.warm
                                    ? options_.warm->StartSeconds()
                                    : -1);
        return;
      case Happening::kStart:
        pace_.PictureStarted(event.part, event.at);
        break;
      case Happening::kDone:
        pace_.PictureDone(event.part, event.at);
        // The kept process's holder learns what its start cost, for the
        // next drawing that takes it.
        if (event.part == 0 && options_.warm && !startTold_) {
          const double seconds = pace_.StartSecondsOf(0, event.at);
          if (seconds >= 0) {
            startTold_ = true;
            options_.warm->SetStartSeconds(seconds);
          }
        }
        break;
      case Happening::kEnded:
        Ended(event.part);
        return;
    }
    Tell(event.progress);
  }

  void Ended(std::size_t p) {
    pace_.Ended(p);
    Part& part = parts_[p];
    if (part.reachedEnd) return;
    const DrawStatus status = part.result.status;
    if (part.cases.empty() || status == DrawStatus::kCancelled || stop_) {
      // R did not start, or its package did not load: another would
      // fare no better.
      if (part.cases.empty()) startFailed_ = true;
      return;
    }
    part.endedInCase = true;
    if (takeOvers_ >= kMostTakeOvers) {
      queue_.Close();
      return;
    }
    needsTakeOver_ = true;
  }

  // Whether a fresh process is to take the cases left from one that a
  // case ended, when no other runs to take them.
  bool TakeOver() const {
    return needsTakeOver_ && !stop_ && !startFailed_ && pace_.running() == 0 &&
           queue_.CasesLeft() > 0;
  }

  bool AnotherPays() const {
    if (stop_ || startFailed_) return false;
    return AnotherProcessPays(
        pace_.Pace(options_.jobs, queue_.PicturesLeft(), Clock::now()));
  }

  void Tell(const DrawProgress& progress) {
    if (!onProgress_) return;
    DrawProgress merged;
    merged.done = pace_.done();
    merged.expected = std::max(options_.toDraw, pace_.started());
    merged.current = progress.current;
    merged.index = progress.index;
    merged.secondsLeft = pace_.SecondsLeft(merged.expected, Clock::now());
    onProgress_(merged);
  }

  CaseQueue& queue_;
  ProcessStarter& starter_;
  const PoolOptions& options_;
  const DrawProgressCallback& onProgress_;
  const std::atomic<bool>& cancel_;
  std::atomic<bool> stop_{false};
  Events events_;
  std::deque<Part> parts_;
  PoolPace pace_;             // the calling thread's
  bool startFailed_ = false;  // a process ended before taking a case
  bool needsTakeOver_ = false;
  int takeOvers_ = 0;
  bool startTold_ = false;
};

}  // namespace

DrawResult RProcessStarter::Run(ScriptPictures& pictures,
                                const DrawProgressCallback& onProgress,
                                const std::atomic<bool>& stop, WarmUse* warm) {
  return DrawScriptPictures(header_, 0, options_, pictures, &outputKept_,
                            onProgress, stop, warm);
}

std::deque<Part> RunPool(CaseQueue& queue, ProcessStarter& starter,
                         const PoolOptions& options,
                         const DrawProgressCallback& onProgress,
                         const std::atomic<bool>& cancel) {
  return Pool(queue, starter, options, onProgress, cancel).Run();
}

}  // namespace quillfern
