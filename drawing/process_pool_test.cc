// The pool of R processes and the merge of their accounts, on a fake
// starter: no R and no process, only what R would tell the pool.
#include "drawing/process_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drawing/batch_merge.h"
#include "drawing/batch_plan.h"

namespace quillfern {
namespace {

using namespace std::chrono_literals;

// What one fake R process does with the sections it is handed.
struct Behaviour {
  // The case (by its section's file) in whose first picture R ends.
  std::set<std::string> endsIn;
  // A case one of whose statements fails; R goes on.
  std::set<std::string> failsIn;
  // R ends before it asks for a case, as when the package does not load.
  bool noStart = false;
  DrawStatus noStartStatus = DrawStatus::kPackageMissing;
  // R holds up before its picture number "holdAt" (from 0) until the test
  // lets it go or the run stops.
  int holdAt = -1;
};

// Runs fake R processes: each asks for sections as R does, tells each
// picture's start and end, and each case's end, and draws every picture
// unless its behaviour says otherwise. Records what it was asked.
class FakeStarter final : public ProcessStarter {
 public:
  // The behaviour of every process, and of some by their number.
  Behaviour all;
  std::map<int, Behaviour> of;

  DrawResult Run(ScriptPictures& pictures,
                 const DrawProgressCallback& onProgress,
                 const std::atomic<bool>& stop, WarmUse* warm) override {
    int number = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      number = runs_++;
      warmGiven_.push_back(warm != nullptr);
      changed_.notify_all();
    }
    const Behaviour& b = of.count(number) ? of.at(number) : all;
    DrawResult result;
    std::vector<PictureFile> files;
    if (b.noStart) {
      result.status = b.noStartStatus;
      result.message = "the fake R did not start";
      result.exitCode = 3;
      pictures.RunEnded(false, 0, "");
      return result;
    }
    int errors = 0;
    int drawn = 0;
    std::string firstError;
    for (std::size_t index = 0;; ++index) {
      int count = 0;
      const std::string section = pictures.NextSection(&count);
      if (section.empty() || section == "tail.R") break;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        sections_.push_back(section);
      }
      const std::size_t first = result.pictures.size();
      const bool fails = b.failsIn.count(section) > 0;
      for (int i = 0; i < count; ++i) {
        const std::size_t n = result.pictures.size();
        if (static_cast<int>(n) == b.holdAt) Hold(stop);
        if (stop) return Stopped(result, pictures);
        PictureOutcome picture;
        picture.file = pictures.PicturePath(n);
        result.pictures.push_back(picture);
        onProgress({drawn, 0, picture.file});
        if (b.endsIn.count(section)) {
          if (fails) {
            ++errors;
            if (firstError.empty()) firstError = "planted in " + section;
          }
          result.status = DrawStatus::kRFailed;
          result.exitCode = 9;
          result.message = "R stopped before the end of the command script";
          pictures.RunEnded(false, errors, firstError);
          return result;
        }
        result.pictures.back().drawn = true;
        files.emplace_back();
        onProgress({++drawn, 0, picture.file});
      }
      if (fails) {
        ++errors;
        if (firstError.empty()) firstError = "planted in " + section;
      }
      pictures.CaseEnded(index, first, result.pictures.size(), !fails, result,
                         files);
    }
    // As R is ended once the run stops, whatever it was doing.
    if (stop) return Stopped(result, pictures);
    pictures.RunEnded(true, errors, firstError);
    if (errors > 0) {
      result.status = DrawStatus::kRFailed;
      result.message = "statements failed";
    }
    return result;
  }

  int runs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return runs_;
  }
  std::vector<std::string> sections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sections_;
  }
  std::vector<bool> warmGiven() {
    std::lock_guard<std::mutex> lock(mutex_);
    return warmGiven_;
  }
  // Waits (a minute at most, a bound no working pool comes near) until
  // "runs" processes were started.
  bool WaitForRuns(int runs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 60s, [&] { return runs_ >= runs; });
  }
  // Waits as WaitForRuns() until a process holds up.
  bool WaitForHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 60s, [&] { return held_ > 0; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  void Hold(const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++held_;
    changed_.notify_all();
    while (!released_ && !stop) changed_.wait_for(lock, 5ms);
  }
  static DrawResult Stopped(DrawResult result, ScriptPictures& pictures) {
    pictures.RunEnded(false, 0, "");
    result.status = DrawStatus::kCancelled;
    result.message = "The drawing run was cancelled; R was ended.";
    return result;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int runs_ = 0;
  bool released_ = false;
  int held_ = 0;
  std::vector<std::string> sections_;
  std::vector<bool> warmGiven_;
};

// Cases named "A.kvr", ... with the given numbers of pictures, all to draw;
// case X's section is "X.R", its pictures "X1.png", "X2.png", ...
class PoolTest : public ::testing::Test {
 protected:
  void Cases(const std::vector<int>& pictures) {
    work_.clear();
    toDraw_ = 0;
    stamped_.clear();
    progress_.clear();
    outcomes_.assign(pictures.size(), CaseOutcome());
    std::size_t first = 0;
    for (std::size_t c = 0; c < pictures.size(); ++c) {
      const std::string name(1, static_cast<char>('A' + c));
      CaseOutcome& outcome = outcomes_[c];
      outcome.path = name + ".kvr";
      CaseWork w;
      w.outcome = &outcome;
      w.firstPicture = first;
      w.file = name + ".R";
      for (int i = 1; i <= pictures[c]; ++i) {
        ExpectedPicture picture;
        picture.file = name + std::to_string(i) + ".png";
        picture.title = name + std::to_string(i);
        outcome.pictures.push_back(picture);
        w.paths.push_back(picture.file);
      }
      first += w.paths.size();
      toDraw_ += pictures[c];
      work_.push_back(std::move(w));
    }
  }

  // Runs the pool over every case on "starter"; the merged outcome.
  DrawResult Draw(FakeStarter& starter, unsigned jobs = 1,
                  const std::atomic<bool>* cancel = nullptr) {
    std::vector<CaseWork*> toDraw;
    for (CaseWork& w : work_) toDraw.push_back(&w);
    CaseQueue queue(toDraw);
    PoolOptions options;
    options.jobs = jobs;
    options.toDraw = toDraw_;
    options.caseDrawn = [this](const CaseWork& w, std::size_t first,
                               const DrawResult& result,
                               const std::vector<PictureFile>&) {
      std::lock_guard<std::mutex> lock(mutex_);
      std::string drawn = w.outcome->path + ":";
      for (std::size_t i = 0; i < w.paths.size(); ++i)
        drawn += " " + result.pictures[first + i].file;
      stamped_.insert(drawn);
    };
    const std::atomic<bool> noCancel{false};
    parts_ = RunPool(
        queue, starter, options,
        [this](const DrawProgress& p) { progress_.push_back(p); },
        cancel ? *cancel : noCancel);
    return Merge(work_, parts_, toDraw_, PictureQuality::kScreen);
  }

  // The pictures drawn, by file.
  static std::vector<std::string> Drawn(const DrawResult& result) {
    std::vector<std::string> drawn;
    for (const PictureOutcome& p : result.pictures) {
      if (p.drawn) drawn.push_back(p.file);
    }
    return drawn;
  }

  std::set<std::string> stamped_;  // "A.kvr: A1.png A2.png", ...
  std::vector<DrawProgress> progress_;
  std::deque<Part> parts_;

 private:
  std::vector<CaseOutcome> outcomes_;
  std::vector<CaseWork> work_;
  int toDraw_ = 0;
  std::mutex mutex_;
};

TEST_F(PoolTest, OneProcessDrawsEveryCaseInScriptOrder) {
  Cases({2, 1, 3});
  FakeStarter starter;
  const DrawResult result = Draw(starter);
  EXPECT_EQ(result.status, DrawStatus::kDone) << result.message;
  EXPECT_EQ(starter.runs(), 1);
  EXPECT_EQ(starter.sections(),
            (std::vector<std::string>{"A.R", "B.R", "C.R"}));
  EXPECT_EQ(Drawn(result),
            (std::vector<std::string>{"A1.png", "A2.png", "B1.png", "C1.png",
                                      "C2.png", "C3.png"}));
  EXPECT_EQ(stamped_,
            (std::set<std::string>{"A.kvr: A1.png A2.png", "B.kvr: B1.png",
                                   "C.kvr: C1.png C2.png C3.png"}));
  // Each picture's start and end, with its place in the script; the time
  // left is never told at the end.
  ASSERT_EQ(progress_.size(), 12u);
  for (std::size_t i = 0; i < progress_.size(); ++i) {
    EXPECT_EQ(progress_[i].done, static_cast<int>((i + 1) / 2)) << i;
    EXPECT_EQ(progress_[i].expected, 6) << i;
    EXPECT_EQ(progress_[i].index, static_cast<int>(i / 2)) << i;
  }
  EXPECT_EQ(progress_.back().secondsLeft, -1);
}

// A case that ends its R fails alone: its pictures are not drawn and it
// is not stamped; a fresh process takes the cases after it, and the
// failure names the case. The exit status is R's.
TEST_F(PoolTest, ACaseThatEndsItsProcessFailsAloneAndAFreshOneGoesOn) {
  Cases({1, 2, 1, 1});
  FakeStarter starter;
  starter.all.endsIn = {"B.R"};
  starter.all.failsIn = {"B.R"};  // R says why as it ends
  const DrawResult result = Draw(starter);
  EXPECT_EQ(result.status, DrawStatus::kRFailed);
  EXPECT_EQ(result.message,
            "R ended while it drew \"B.kvr\" (exit status 9): planted in "
            "B.R.");
  EXPECT_EQ(result.exitCode, 9);
  EXPECT_EQ(starter.runs(), 2);
  EXPECT_EQ(Drawn(result),
            (std::vector<std::string>{"A1.png", "C1.png", "D1.png"}));
  EXPECT_EQ(stamped_, (std::set<std::string>{"A.kvr: A1.png", "C.kvr: C1.png",
                                             "D.kvr: D1.png"}));
  ASSERT_EQ(result.pictures.size(), 5u);
  EXPECT_FALSE(result.pictures[1].drawn || result.pictures[2].drawn);
  // Only the first process may be the kept one.
  EXPECT_EQ(starter.warmGiven(), (std::vector<bool>{false, false}));
}

// R ending in case after case: a fresh process takes over a bounded
// number of times, then no further case is handed out and the run says
// why, naming every case that ended R.
TEST_F(PoolTest, TakingOverIsBoundedAndTheRunSaysWhyItStopped) {
  Cases({1, 1, 1, 1, 1, 1, 1, 1});
  FakeStarter starter;
  starter.all.endsIn = {"A.R", "B.R", "C.R", "E.R", "F.R"};
  const DrawResult result = Draw(starter, 3);
  EXPECT_EQ(starter.runs(), kMostTakeOvers + 1);
  EXPECT_EQ(starter.sections(),
            (std::vector<std::string>{"A.R", "B.R", "C.R", "D.R", "E.R"}));
  EXPECT_EQ(result.status, DrawStatus::kRFailed);
  EXPECT_EQ(result.message,
            "R ended while it drew 4 cases: \"A.kvr\", \"B.kvr\", \"C.kvr\", "
            "\"E.kvr\" (exit status 9). The run stopped there: after R ended "
            "in 4 cases, 3 cases were not drawn.");
  EXPECT_EQ(Drawn(result), (std::vector<std::string>{"D1.png"}));
}

// The last case ending R leaves nothing for a fresh one: none is started.
TEST_F(PoolTest, NoFreshProcessWhenNothingIsLeft) {
  Cases({1, 1});
  FakeStarter starter;
  starter.all.endsIn = {"B.R"};
  const DrawResult result = Draw(starter, 2);
  EXPECT_EQ(starter.runs(), 1);
  EXPECT_EQ(result.message, "R ended while it drew \"B.kvr\" (exit status 9).");
  EXPECT_EQ(Drawn(result), (std::vector<std::string>{"A1.png"}));
}

// A process that ends before it takes any case (R does not start, the
// package does not load) is not replaced: another would fare no better.
TEST_F(PoolTest, AProcessThatCannotStartIsNotReplaced) {
  for (const DrawStatus status :
       {DrawStatus::kPackageMissing, DrawStatus::kRMissing,
        DrawStatus::kRFailed}) {
    SCOPED_TRACE(static_cast<int>(status));
    Cases({1, 1, 1});
    FakeStarter starter;
    starter.all.noStart = true;
    starter.all.noStartStatus = status;
    const DrawResult result = Draw(starter, 3);
    EXPECT_EQ(starter.runs(), 1);
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.message, "the fake R did not start");
    EXPECT_TRUE(Drawn(result).empty());
  }
}

// A failing statement leaves its case unstamped and the others drawn; the
// run fails with the statements of all processes counted.
TEST_F(PoolTest, AFailedStatementFailsTheRunAndLeavesItsCaseUnstamped) {
  Cases({1, 2, 1});
  FakeStarter starter;
  starter.all.failsIn = {"B.R"};
  const DrawResult result = Draw(starter);
  EXPECT_EQ(result.status, DrawStatus::kRFailed);
  EXPECT_EQ(result.message, StatementErrorsMessage(1, "planted in B.R"));
  EXPECT_EQ(starter.runs(), 1);
  EXPECT_EQ(Drawn(result).size(), 4u);
  EXPECT_EQ(stamped_,
            (std::set<std::string>{"A.kvr: A1.png", "C.kvr: C1.png"}));
}

// The first process holds up; the cases left are worth another, which
// takes the next cases at once while the first still holds its own. The
// outcomes are merged in the script's order, whichever process drew what.
TEST_F(PoolTest, AHeldUpProcessLeavesTheRestToAnotherAndTheMergeKeepsOrder) {
  std::vector<int> cases(14, 1);
  Cases(cases);
  FakeStarter starter;
  starter.of[0].holdAt = 10;
  std::thread release([&] {
    if (starter.WaitForRuns(2)) {
      // Until the second has drawn the cases left.
      for (int i = 0; i < 6000 && starter.sections().size() < 14; ++i)
        std::this_thread::sleep_for(10ms);
    }
    starter.Release();
  });
  const DrawResult result = Draw(starter, 2);
  release.join();
  EXPECT_EQ(result.status, DrawStatus::kDone) << result.message;
  EXPECT_EQ(starter.runs(), 2);
  ASSERT_EQ(parts_.size(), 2u);
  // The first kept its eleventh case; the second took all after it.
  ASSERT_EQ(parts_[0].cases.size(), 11u);
  EXPECT_EQ(parts_[0].cases.back()->file, "K.R");
  EXPECT_EQ(parts_[1].cases.size(), 3u);
  EXPECT_EQ(parts_[1].cases.front()->file, "L.R");
  ASSERT_EQ(result.pictures.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_TRUE(result.pictures[i].drawn) << i;
    EXPECT_EQ(result.pictures[i].file,
              std::string(1, static_cast<char>('A' + i)) + "1.png");
  }
  EXPECT_EQ(stamped_.size(), 14u);
  EXPECT_EQ(progress_.back().done, 14);
  EXPECT_EQ(progress_.back().secondsLeft, -1);
}

// With one process dying in a case while another runs, the other takes
// the cases left; the dying process's case alone fails.
TEST_F(PoolTest, AnotherRunningProcessTakesTheCasesOfOneThatEnded) {
  std::vector<int> cases(16, 1);
  Cases(cases);
  FakeStarter starter;
  // The first holds at its eleventh picture until the second runs, and R
  // ends in that picture's case.
  starter.of[0].holdAt = 10;
  starter.of[0].endsIn = {"K.R"};
  std::thread release([&] {
    starter.WaitForRuns(2);
    starter.Release();
  });
  const DrawResult result = Draw(starter, 2);
  release.join();
  EXPECT_EQ(result.status, DrawStatus::kRFailed);
  EXPECT_EQ(result.message, "R ended while it drew \"K.kvr\" (exit status 9).");
  const std::vector<std::string> drawn = Drawn(result);
  EXPECT_EQ(drawn.size(), 15u);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "K1.png"), 0);
}

// Cancel ends every process, held up or not, and the run says so.
TEST_F(PoolTest, CancelEndsEveryProcess) {
  Cases({1, 1, 1});
  FakeStarter starter;
  starter.all.holdAt = 1;
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    starter.WaitForHeld();
    cancel = true;
  });
  const DrawResult result = Draw(starter, 1, &cancel);
  canceller.join();
  EXPECT_EQ(result.status, DrawStatus::kCancelled);
  EXPECT_EQ(starter.runs(), 1);
  EXPECT_EQ(Drawn(result), (std::vector<std::string>{"A1.png"}));
}

}  // namespace
}  // namespace quillfern
