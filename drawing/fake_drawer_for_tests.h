// Stand-ins for the dialogs' tests of "Draw pictures": a platform that
// also records where each save prompt was to open, a drawer that reports
// what a test gives it and records how it was called, and one that takes
// its time, for the dialogs' screenshots.
#ifndef QUILLFERN_DRAWING_FAKE_DRAWER_FOR_TESTS_H_
#define QUILLFERN_DRAWING_FAKE_DRAWER_FOR_TESTS_H_

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/fake_platform_for_tests.h"
#include "drawing/picture_drawer.h"

namespace quillfern::testing {

// Also records where each save prompt was to open.
class RecordingPlatform : public FakePlatform {
 public:
  using FakePlatform::FakePlatform;
  void SetSaveFolder(const std::string& folder) override {
    saveFolders.push_back(folder);
  }
  std::vector<std::string> saveFolders;
};

// The pictures a batch run's script draws.
inline int Expected(const BatchResult& batch) {
  std::size_t expected = 0;
  for (const CaseOutcome& outcome : batch.cases)
    expected += outcome.pictures.size();
  return static_cast<int>(expected);
}

// Reports "reports", then, if "waitForCancel", waits for the cancel flag
// or "giveUp", which a test sets when the dialog has had ample time to show
// the progress; ten minutes bound the wait for a dialog that never gets
// there. The bound is not what a test relies on: a machine whose clock
// jumps must not make a working dialog fail. Answers with "answer".
class FakeDrawer : public PictureDrawer {
 public:
  DrawResult DrawBatch(const BatchResult& batch, bool redraw,
                       const DrawProgressCallback& onProgress,
                       const std::atomic<bool>& cancel) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++calls;
      redraws.push_back(redraw);
      seenScript = batch.scriptPath;
      seenExpected = Expected(batch);
      thread = std::this_thread::get_id();
    }
    for (const DrawProgress& report : reports) onProgress(report);
    reported = true;
    if (waitForCancel) {
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::minutes(10);
      while (!cancel && !giveUp && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sawCancel = cancel.load();
    return answer;
  }
  void ChoosePictures(const PictureChoice& choice) override {
    std::lock_guard<std::mutex> lock(mutex);
    choices.push_back(choice);
  }

  std::vector<DrawProgress> reports;
  bool waitForCancel = false;
  std::atomic<bool> giveUp{false};
  DrawResult answer;

  std::mutex mutex;
  int calls = 0;
  std::vector<bool> redraws;  // what DrawBatch was asked, call by call
  std::vector<PictureChoice> choices;  // ChoosePictures, call by call
  std::string seenScript;
  int seenExpected = -1;
  std::thread::id thread;
  std::atomic<bool> sawCancel{false};
  std::atomic<bool> reported{false};  // every report has been handed on
};

// Draws nothing: reports the run's pictures one by one, "pause" apart, so
// that a progress window can be caught mid-run, each with its case and the
// time left as if a picture took R seven seconds.
class SlowDrawer : public PictureDrawer {
 public:
  explicit SlowDrawer(std::chrono::milliseconds pause) : pause_(pause) {}

  DrawResult DrawBatch(const BatchResult& batch, bool,
                       const DrawProgressCallback& onProgress,
                       const std::atomic<bool>& cancel) override {
    const int expectedPictures = Expected(batch);
    const char* names[] = {"Holt.png", "Moen.png",
                           "Paternity 2019-004 - H1- Per Aas is the father.png",
                           "Paternity 2019-004 - H2- Unrelated.png"};
    const char* cases[] = {"Flood site B.kvr", "Flood site B.kvr",
                           "Paternity 2019-004.kvr", "Paternity 2019-004.kvr"};
    DrawResult result;
    for (int done = 0; done < expectedPictures && !cancel; ++done) {
      const std::string name = names[done % 4];
      DrawProgress progress;
      progress.done = done;
      progress.expected = expectedPictures;
      progress.current = name;
      progress.caseFile = cases[done % 4];
      progress.unchanged = 0;
      if (done >= 2) progress.secondsLeft = (expectedPictures - done) * 7;
      onProgress(progress);
      std::this_thread::sleep_for(pause_);
      PictureOutcome picture;
      picture.file = name;
      picture.drawn = true;
      result.pictures.push_back(picture);
    }
    onProgress({expectedPictures, expectedPictures, ""});
    return result;
  }
  void ChoosePictures(const PictureChoice&) override {}

 private:
  std::chrono::milliseconds pause_;
};

}  // namespace quillfern::testing

#endif  // QUILLFERN_DRAWING_FAKE_DRAWER_FOR_TESTS_H_
