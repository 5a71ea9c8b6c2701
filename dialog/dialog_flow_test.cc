// The dialogs' flow with a fake window: what each command asks of the
// batch run, the platform, the drawer and the window, in which order.
#include "dialog/dialog_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/keep_going.h"
#include "batch/script_for_tests.h"
#include "batch/test_folder.h"
#include "os/path_bytes.h"
#include "convert/case_text_for_tests.h"
#include "dialog/flow_for_tests.h"
#include "drawing/batch_drawing.h"
#include "drawing/fake_drawer_for_tests.h"
#ifndef _WIN32
#include "driver/stand_in_rscript_for_tests.h"
#endif

namespace quillfern {

bool operator==(const DrawProgress& a, const DrawProgress& b) {
  return a.done == b.done && a.expected == b.expected && a.current == b.current;
}
void PrintTo(const DrawProgress& p, std::ostream* out) {
  *out << "{" << p.done << "/" << p.expected << " " << p.current << "}";
}

namespace {

using testing::Case;
using testing::DrawUntilCancelled;
using testing::FakeDrawer;
using testing::FakePlatform;
using testing::Picture;
using testing::Recorder;
using testing::RecordingPlatform;
using testing::RunCall;
using testing::TwoCases;

// A window with its own event loop, as a toolkit's: the flow's wakes,
// which come from the drawing thread, are answered on the test's thread.
class FakeView : public DialogView {
 public:
  void SetStatusLine(const std::string& text) override {
    statusLines.push_back(text);
  }
  void EnableOpenReport(bool enabled) override { openReport = enabled; }
  void EnableOpenPicturesFolder(bool enabled) override {
    openPicturesFolder = enabled;
  }
  void ShowProgressWindow(int expectedPictures) override {
    progressWindows.push_back(expectedPictures);
    progressShown = true;
  }
  void ShowProgress(const DrawProgress& progress) override {
    shown.push_back(progress);
    if (onProgress) onProgress(progress);
  }
  void CloseProgressWindow() override { progressShown = false; }

  void RunEventLoop() override {
    ended_ = false;
    // A minute bounds a wait that a working flow never makes.
    const auto bound = std::chrono::minutes(1);
    if (holdUntil) {
      const auto deadline = std::chrono::steady_clock::now() + bound;
      while (!holdUntil() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_ && !applicationEnding) {
      if (!woken_.wait_for(lock, bound, [this] { return wakes_ > 0; })) {
        ADD_FAILURE() << "the drawing never ended";
        return;
      }
      --wakes_;
      lock.unlock();
      flow->Awake();
      lock.lock();
    }
  }
  void EndEventLoop() override { ended_ = true; }
  void Wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
    ++wakesTotal;
    woken_.notify_one();
  }

  DialogFlow* flow = nullptr;
  // Called as each progress report is shown, on the window's thread.
  std::function<void(const DrawProgress&)> onProgress;
  // Keeps the loop from answering wakes until it says true.
  std::function<bool()> holdUntil;
  // Set by onProgress: the loop ends as when the application quits.
  bool applicationEnding = false;

  std::vector<std::string> statusLines;
  std::optional<bool> openReport;
  std::optional<bool> openPicturesFolder;
  std::vector<int> progressWindows;
  bool progressShown = false;
  std::vector<DrawProgress> shown;
  int wakesTotal = 0;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
  bool ended_ = false;
};

// A flow over a stand-in batch run that answers with "answer_": two
// converted cases whose script goes to a folder of the test's own.
class DialogFlowTest : public ::testing::Test {
 protected:
  DialogFlowTest()
      : scriptPath_(BytesFromPath(output_.path() / "Rcommands.R")),
        reportPath_(BytesFromPath(output_.path() / "Rcommands.html")),
        answer_(TwoCases(scriptPath_)),
        flow_(view_, platform_, drawer_, Recorder(&calls_, &answer_)) {
    view_.flow = &flow_;
    flow_.SetFolderPath("/cases");
  }

  std::string StatusLine() const {
    return view_.statusLines.empty() ? "(none)" : view_.statusLines.back();
  }

  TestFolder output_;
  const std::string scriptPath_;
  const std::string reportPath_;
  BatchResult answer_;
  std::vector<RunCall> calls_;
  FakeView view_;
  RecordingPlatform platform_;
  FakeDrawer drawer_;
  DialogFlow flow_;
};

TEST(DialogFlowStartTest, EveryFlowStartsEmptyAndKnowsNoEarlierRun) {
  for (int dialog = 0; dialog < 2; ++dialog) {
    FakeView view;
    RecordingPlatform platform;
    FakeDrawer drawer;
    std::vector<RunCall> calls;
    BatchResult answer = TwoCases("/out/Rcommands.R");
    DialogFlow flow(view, platform, drawer, Recorder(&calls, &answer));
    EXPECT_EQ(flow.folderPath(), "");
    EXPECT_FALSE(flow.includeSubdirectories());
    EXPECT_TRUE(flow.keepGoing());
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(flow.reportPath(), "");
    EXPECT_TRUE(view.statusLines.empty());
    EXPECT_FALSE(view.openReport.has_value());

    // The first prompt of each dialog opens in the case folder, whatever
    // an earlier dialog saved.
    flow.SetFolderPath("/cases");
    flow.OnCreateFile();
    EXPECT_EQ(platform.saveFolders, std::vector<std::string>{"/cases"});
  }
}

TEST_F(DialogFlowTest, CreateFileHandsOnTheValuesExactly) {
  const char* folders[] = {"/home/ann/cases", "  C:\\Cases\\ ", "   ",
                           "/srv/F\xc3\xa4lle 2"};
  for (const char* folder : folders) {
    calls_.clear();
    for (bool include : {false, true}) {
      for (bool keepGoing : {false, true}) {
        flow_.SetFolderPath(folder);
        flow_.SetIncludeSubdirectories(include);
        flow_.SetKeepGoing(keepGoing);
        flow_.OnCreateFile();
        ASSERT_FALSE(calls_.empty());
        const RunCall& call = calls_.back();
        EXPECT_EQ(call.folderPath, folder);
        EXPECT_EQ(call.includeSubdirectories, include) << folder;
        EXPECT_EQ(call.keepGoing, keepGoing) << folder;
        EXPECT_TRUE(call.openScript) << folder;
        // The box before the prompt is the batch run's own.
        EXPECT_EQ(call.information, "") << folder;
        EXPECT_EQ(flow_.folderPath(), folder);
      }
    }
  }
  EXPECT_EQ(drawer_.calls, 0);
  EXPECT_TRUE(platform_.messages.empty());
}

// The real batch run: the box before the prompt says what the button does.
TEST(DialogFlowRunTest, EachButtonSaysWhatItDoesBeforeThePrompt) {
  TestFolder cases;
  FakeView view;
  FakePlatform platform(std::nullopt);  // the prompt is cancelled
  FakeDrawer drawer;
  DialogFlow flow(view, platform, drawer);
  flow.SetFolderPath(cases.str());

  flow.OnCreateFile();
  flow.OnDrawPictures();

  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.severities,
            std::vector<MessageSeverity>(2, MessageSeverity::kInformation));
  EXPECT_EQ(platform.messages[0], testing::kInformationMessage);
  EXPECT_EQ(platform.messages[1], kDrawPicturesInformation);
  // A cancelled prompt is no run: nothing else happens.
  EXPECT_EQ(platform.savePrompts, 2);
  EXPECT_TRUE(view.statusLines.empty());
  EXPECT_EQ(drawer.calls, 0);
  EXPECT_TRUE(platform.opened.empty());
}

TEST(DialogFlowRunTest, EmptyFolderShowsOneMessageAndNothingElse) {
  for (bool draw : {false, true}) {
    FakeView view;
    FakePlatform platform(std::string("/out/Rcommands.R"));
    FakeDrawer drawer;
    DialogFlow flow(view, platform, drawer);
    flow.SetIncludeSubdirectories(true);

    draw ? flow.OnDrawPictures() : flow.OnCreateFile();

    EXPECT_EQ(platform.messages,
              std::vector<std::string>{"Please select a directory"});
    EXPECT_EQ(platform.severities,
              std::vector<MessageSeverity>{MessageSeverity::kWarning});
    EXPECT_EQ(platform.savePrompts, 0);
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_TRUE(view.statusLines.empty());
    EXPECT_FALSE(view.openReport.has_value());
    EXPECT_EQ(drawer.calls, 0);
    EXPECT_TRUE(flow.includeSubdirectories());
  }
}

// The real batch run on an empty folder: the script header and, ticked,
// the keep-going lines around nothing.
TEST(DialogFlowRunTest, KeepGoingTickDecidesTheScript) {
  const std::string header(testing::kScriptHeader);
  for (bool draw : {false, true}) {
    for (bool tick : {true, false}) {
      TestFolder cases, output;
      const std::string script = BytesFromPath(output.path() / "Rcommands.R");
      FakeView view;
      FakePlatform platform(script);
      FakeDrawer drawer;
      drawer.answer.status = DrawStatus::kDone;
      DialogFlow flow(view, platform, drawer);
      view.flow = &flow;
      flow.SetFolderPath(cases.str());
      flow.SetKeepGoing(tick);

      draw ? flow.OnDrawPictures() : flow.OnCreateFile();

      const std::string expected =
          tick ? header + testing::WithCrLf(KeepGoingLines()) +
                     testing::WithCrLf(KeepGoingEndLines())
               : header;
      EXPECT_EQ(ReadBytes(output.path() / "Rcommands.R"), expected)
          << "draw " << draw << ", ticked " << tick;
      // No case: nothing for R to draw.
      EXPECT_EQ(drawer.calls, 0);
      // Create file opens the script; Draw pictures, which had nothing to
      // draw, leaves the report to the status line's pointer.
      EXPECT_EQ(platform.opened, draw ? std::vector<std::string>{}
                                      : std::vector<std::string>{script});
    }
  }
}

TEST_F(DialogFlowTest, BatchFailuresAreShownAndSaidInTheStatusLine) {
  struct Row {
    BatchStatus status;
    std::string error;
    bool shown;
  };
  const Row rows[] = {
      {BatchStatus::kScriptNotWritable,
       "The command script \"/out/Rcommands.R\" cannot be written: No space",
       true},
      {BatchStatus::kFolderNotListable,
       "The folder \"/cases\" cannot be listed: Permission denied", true},
      // Other outcomes show nothing, whatever text comes with them.
      {BatchStatus::kDone, "not shown when done", false},
      {BatchStatus::kCancelled, "not shown when cancelled", false},
  };
  for (bool draw : {false, true}) {
    for (const Row& row : rows) {
      platform_.messages.clear();
      answer_ = TwoCases(scriptPath_);
      answer_.status = row.status;
      answer_.error = row.error;

      draw ? flow_.OnDrawPictures() : flow_.OnCreateFile();

      EXPECT_EQ(platform_.messages, row.shown
                                        ? std::vector<std::string>{row.error}
                                        : std::vector<std::string>{})
          << row.error;
      if (row.shown) {
        EXPECT_EQ(platform_.severities.back(), MessageSeverity::kError);
      }
      if (row.shown) {
        EXPECT_EQ(StatusLine(), row.error);
        EXPECT_EQ(view_.openReport, false) << row.error;
      }
    }
  }
  // R never runs after a failed batch run.
  EXPECT_EQ(drawer_.calls, 1);
}

TEST_F(DialogFlowTest, StatusLineAndReportAfterCreateFile) {
  struct Row {
    const char* name;
    int total;
    int converted;
    bool onlyTheListing;
    std::string expected;
  };
  const Row rows[] = {
      {"all converted", 2, 2, false, "2 of 2 files converted. "},
      {"some rejected", 6, 4, false, "4 of 6 files converted; 2 rejected. "},
      {"nothing found", 1, 0, true, "No case files in \"/cases\". "},
  };
  for (const Row& row : rows) {
    platform_.opened.clear();
    answer_.total = row.total;
    answer_.converted = row.converted;
    answer_.cases.clear();
    if (row.onlyTheListing)
      answer_.cases = {Case("fileNames.txt", false, {}, true)};

    flow_.OnCreateFile();

    EXPECT_EQ(StatusLine(), row.expected + "Script saved to " + scriptPath_)
        << row.name;
    EXPECT_TRUE(std::filesystem::exists(output_.path() / "Rcommands.html"))
        << row.name;
    // The batch run opens the script; the flow opens nothing more.
    EXPECT_TRUE(platform_.opened.empty()) << row.name;
    EXPECT_EQ(view_.openReport, true) << row.name;
    EXPECT_EQ(flow_.reportPath(), reportPath_) << row.name;
    flow_.OnOpenReport();
    EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_})
        << row.name;
  }
  EXPECT_EQ(drawer_.calls, 0);

  // A cancelled save prompt is no run: the status line and the report
  // stay.
  const std::size_t lines = view_.statusLines.size();
  answer_ = BatchResult();
  answer_.status = BatchStatus::kCancelled;
  flow_.OnCreateFile();
  EXPECT_EQ(view_.statusLines.size(), lines);
  EXPECT_EQ(flow_.reportPath(), reportPath_);
}

TEST_F(DialogFlowTest, ReportThatCannotBeWrittenIsSaidAndNotOffered) {
  answer_.scriptPath = BytesFromPath(output_.path() / "gone" / "Rcommands.R");
  flow_.OnCreateFile();
  const std::string expected = "2 of 2 files converted. Script saved to " +
                               answer_.scriptPath +
                               "\nThe report could not be written: ";
  EXPECT_EQ(StatusLine().substr(0, expected.size()), expected);
  EXPECT_GT(StatusLine().size(), expected.size());
  EXPECT_EQ(view_.openReport, false);
  flow_.OnOpenReport();
  EXPECT_TRUE(platform_.opened.empty());
}

TEST_F(DialogFlowTest, DrawPicturesDrawsOnAThreadAndOpensTheReport) {
  drawer_.reports = {{0, 3, ""}, {3, 3, ""}};
  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true),
                             Picture("Case A - H2-Unrelated.png", true),
                             Picture("Case B - H1- Mother.png", true)};
  flow_.SetIncludeSubdirectories(true);
  // While R draws, the dialog is busy and takes no command.
  bool busyWhileDrawing = false;
  bool triedAgain = false;
  view_.onProgress = [&](const DrawProgress&) {
    if (triedAgain) return;
    triedAgain = true;
    busyWhileDrawing = flow_.busy();
    flow_.OnCreateFile();
    flow_.OnDrawPictures();
  };

  flow_.OnDrawPictures();

  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].folderPath, "/cases");
  EXPECT_TRUE(calls_[0].includeSubdirectories);
  EXPECT_TRUE(calls_[0].keepGoing);
  // The script is not opened: the report is.
  EXPECT_FALSE(calls_[0].openScript);
  EXPECT_EQ(calls_[0].information, kDrawPicturesInformation);
  EXPECT_EQ(drawer_.calls, 1);
  EXPECT_EQ(drawer_.seenScript, scriptPath_);
  EXPECT_EQ(drawer_.seenExpected, 3);
  EXPECT_NE(drawer_.thread, std::this_thread::get_id());
  EXPECT_TRUE(busyWhileDrawing);
  EXPECT_FALSE(flow_.busy());
  EXPECT_EQ(view_.progressWindows, std::vector<int>{3});
  EXPECT_FALSE(view_.progressShown);
  ASSERT_FALSE(view_.shown.empty());
  EXPECT_EQ(view_.shown.back(), (DrawProgress{3, 3, ""}));
  EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_});
  EXPECT_TRUE(std::filesystem::exists(output_.path() / "Rcommands.html"));
  EXPECT_TRUE(platform_.messages.empty());
  // The report was there while R drew, and again after.
  ASSERT_EQ(view_.statusLines.size(), 2u);
  EXPECT_EQ(view_.statusLines[0],
            "2 of 2 files converted. Script saved to " + scriptPath_);
  EXPECT_EQ(view_.statusLines[1],
            "2 of 2 files converted. 3 of 3 pictures drawn. Script saved to " +
                scriptPath_);
  EXPECT_EQ(view_.openReport, true);
}

// The status line counts the pictures with persons the package did not
// draw and points to the report, which names them.
TEST_F(DialogFlowTest, StatusLineCountsPersonsDrawnApartAndLeftOut) {
  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true),
                             Picture("Case A - H2-Unrelated.png", true),
                             Picture("Case B - H1- Mother.png", true)};
  drawer_.answer.pictures[0].drawnApart = {"Missing person"};
  drawer_.answer.pictures[1].leftOut = {"Alleged father"};
  drawer_.answer.pictures[2].placeholders = {{"added 1", true, "Child"}};

  flow_.OnDrawPictures();

  EXPECT_EQ(StatusLine(),
            "2 of 2 files converted. 3 of 3 pictures drawn. 1 picture with "
            "persons drawn apart, 1 with persons left out: the report names "
            "them. Script saved to " +
                scriptPath_);
  const std::string report = ReadBytes(output_.path() / "Rcommands.html");
  for (const char* part :
       {"Drawn apart: Missing person (no parent or child in this pedigree)",
        "Left out of the picture: Alleged father (no parent or child in "
        "this pedigree)",
        "Added by the package: added 1 (placeholder father of Child)"}) {
    EXPECT_NE(report.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_});
}

TEST_F(DialogFlowTest, ProgressReachesTheWindowAndCancelReachesTheDrawer) {
  DrawUntilCancelled(drawer_);
  view_.onProgress = [&](const DrawProgress& progress) {
    if (progress.current == "Case A - H2-Unrelated.png")
      flow_.OnCancelDrawing();
  };

  flow_.OnDrawPictures();

  EXPECT_TRUE(drawer_.sawCancel);
  ASSERT_FALSE(view_.shown.empty());
  EXPECT_EQ(view_.shown.back(),
            (DrawProgress{1, 3, "Case A - H2-Unrelated.png"}));
  EXPECT_FALSE(view_.progressShown);
  // Cancelled: nothing is opened; the status line says how far it got and
  // offers the report.
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_TRUE(platform_.opened.empty());
  EXPECT_EQ(StatusLine(),
            "2 of 2 files converted. Drawing cancelled: 1 of 3 pictures "
            "drawn. Script saved to " +
                scriptPath_);
  EXPECT_EQ(view_.openReport, true);
  flow_.OnOpenReport();
  EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_});
}

// However many reports R sends before the window looks, it is woken once
// or twice and shows the latest.
TEST_F(DialogFlowTest, ProgressReportsAreMergedLatestFirst) {
  for (int i = 0; i <= 1000; ++i)
    drawer_.reports.push_back({i, 1000, "picture " + std::to_string(i)});
  drawer_.answer.status = DrawStatus::kDone;
  view_.holdUntil = [&] { return drawer_.reported.load(); };

  flow_.OnDrawPictures();

  EXPECT_LE(view_.wakesTotal, 2);
  const std::vector<DrawProgress> latest = {{1000, 1000, "picture 1000"}};
  EXPECT_EQ(view_.shown, latest);
}

TEST_F(DialogFlowTest, EndingTheApplicationWhileRDrawsStopsR) {
  drawer_.reports = {{0, 3, ""}};
  drawer_.waitForCancel = true;
  drawer_.answer.status = DrawStatus::kCancelled;
  view_.onProgress = [&](const DrawProgress&) {
    view_.applicationEnding = true;
  };
  // A flow that waits for R instead of stopping it would wait ten minutes;
  // a minute is ample for one that stops it.
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!returned.wait_for(lock, std::chrono::minutes(1), [&] { return done; }))
      drawer_.giveUp = true;
  });

  flow_.OnDrawPictures();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();

  EXPECT_TRUE(drawer_.sawCancel);
  EXPECT_FALSE(view_.progressShown);
  EXPECT_FALSE(flow_.busy());
}

// What follows R: where R or the package is missing, a message says what
// to install and the script stays; where R ran, to its end or not, the
// report opens; after a cancel, nothing.
TEST_F(DialogFlowTest, WhatFollowsTheDrawing) {
  struct Row {
    DrawStatus status;
    const char* message;
    bool reportOpened;
    std::string pictures;
  };
  const Row rows[] = {
      {DrawStatus::kDone, "", true, "0 of 3 pictures drawn."},
      // Why R failed, as far as it was told.
      {DrawStatus::kRFailed, "R stopped: error in plot", true,
       "R failed: 0 of 3 pictures drawn. R stopped: error in plot."},
      {DrawStatus::kRMissing,
       "R is not installed: install it from your distribution or CRAN.", false,
       "No pictures drawn."},
      {DrawStatus::kPackageMissing,
       "The Kestrova package is not installed in R.", false,
       "No pictures drawn."},
      {DrawStatus::kCancelled, "Drawing was cancelled.", false,
       "Drawing cancelled: 0 of 3 pictures drawn."},
  };
  for (const Row& row : rows) {
    platform_.messages.clear();
    platform_.opened.clear();
    drawer_.answer.status = row.status;
    drawer_.answer.message = row.message;

    flow_.OnDrawPictures();

    const bool told = row.status == DrawStatus::kRMissing ||
                      row.status == DrawStatus::kPackageMissing;
    EXPECT_EQ(platform_.messages, told ? std::vector<std::string>{row.message}
                                       : std::vector<std::string>{})
        << row.message;
    if (told) {
      EXPECT_EQ(platform_.severities.back(), MessageSeverity::kWarning);
    }
    EXPECT_EQ(platform_.opened, row.reportOpened
                                    ? std::vector<std::string>{reportPath_}
                                    : std::vector<std::string>{})
        << row.message;
    EXPECT_EQ(ReadBytes(output_.path() / "Rcommands.R"), "# script\r\n");
    EXPECT_EQ(StatusLine(), "2 of 2 files converted. " + row.pictures +
                                " Script saved to " + scriptPath_)
        << row.message;
    EXPECT_EQ(view_.openReport, true) << row.message;
  }
}

// The drawer is handed the whole batch run, so that it can share the cases
// out over several R processes and leave current pictures alone.
TEST_F(DialogFlowTest, TheDrawerIsGivenTheWholeBatchRun) {
  class BatchDrawer : public FakeDrawer {
   public:
    DrawResult DrawBatch(const BatchResult& batch, bool redraw,
                         const DrawProgressCallback& onProgress,
                         const std::atomic<bool>& cancel) override {
      seenBatch = batch;
      return FakeDrawer::DrawBatch(batch, redraw, onProgress, cancel);
    }
    BatchResult seenBatch;
  };
  BatchDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  DialogFlow flow(view_, platform_, drawer, Recorder(&calls_, &answer_));
  view_.flow = &flow;
  flow.SetFolderPath("/cases");

  flow.OnDrawPictures();

  EXPECT_EQ(drawer.seenBatch.scriptPath, scriptPath_);
  EXPECT_EQ(drawer.seenBatch.cases.size(), 3u);
  EXPECT_EQ(drawer.calls, 1);
}

// "Draw all again" is "Draw pictures" that leaves no picture alone.
TEST_F(DialogFlowTest, DrawAllAgainAsksTheDrawerForEveryPicture) {
  class BatchDrawer : public FakeDrawer {
   public:
    DrawResult DrawBatch(const BatchResult& batch, bool redraw,
                         const DrawProgressCallback& onProgress,
                         const std::atomic<bool>& cancel) override {
      redraws.push_back(redraw);
      return FakeDrawer::DrawBatch(batch, redraw, onProgress, cancel);
    }
    std::vector<bool> redraws;
  };
  BatchDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  DialogFlow flow(view_, platform_, drawer, Recorder(&calls_, &answer_));
  view_.flow = &flow;
  flow.SetFolderPath("/cases");

  flow.OnDrawPictures();
  flow.OnDrawAllAgain();
  flow.OnDrawPictures();

  EXPECT_EQ(drawer.redraws, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[1].information, kDrawPicturesInformation);
  EXPECT_FALSE(calls_[1].openScript);
  EXPECT_EQ(view_.progressWindows.size(), 3u);
}

// The picture quality starts as "Screen" and is handed to the drawer, with
// fitted sizes, before each drawing; it stays chosen for the next.
TEST_F(DialogFlowTest, TheChosenPictureQualityReachesTheDrawer) {
  drawer_.answer.status = DrawStatus::kDone;
  EXPECT_EQ(flow_.pictureQuality(), PictureQuality::kScreen);

  flow_.OnDrawPictures();
  flow_.SetPictureQuality(PictureQuality::kPrint);
  flow_.OnDrawPictures();
  flow_.OnDrawAllAgain();
  flow_.SetPictureQuality(PictureQuality::kVector);
  flow_.OnDrawPictures();
  flow_.OnCreateFile();  // draws nothing, so chooses nothing

  EXPECT_EQ(drawer_.choices,
            (std::vector<PictureChoice>{{PictureQuality::kScreen, true},
                                        {PictureQuality::kPrint, true},
                                        {PictureQuality::kPrint, true},
                                        {PictureQuality::kVector, true}}));
  EXPECT_EQ(drawer_.calls, 4);
}

// After a drawing run that left pictures, "Open pictures folder" opens the
// one folder they lie in, or the case folder when they lie in several.
TEST_F(DialogFlowTest, PicturesFolderIsWhereTheRunsPicturesAre) {
  struct Row {
    const char* name;
    std::vector<const char*> folders;  // of TwoCases' three pictures
    std::vector<bool> drawn;
    std::string opened;  // empty: nothing to open
  };
  const Row rows[] = {
      {"one folder", {"/cases/P", "/cases/P", "/cases/P"},
       {true, true, false}, "/cases/P"},
      {"several folders", {"/cases/P", "/cases/P", "/cases/sub/P"},
       {true, true, true}, "/cases"},
      {"only the drawn count", {"/cases/P", "/cases/P", "/cases/sub/P"},
       {true, false, false}, "/cases/P"},
      {"nothing drawn", {"/cases/P", "/cases/P", "/cases/P"},
       {false, false, false}, ""},
  };
  for (const Row& row : rows) {
    answer_ = TwoCases(scriptPath_);
    answer_.folder = "/cases";
    std::size_t n = 0;
    drawer_.answer.pictures.clear();
    for (CaseOutcome& outcome : answer_.cases) {
      for (ExpectedPicture& picture : outcome.pictures) {
        picture.folder = row.folders.at(n);
        drawer_.answer.pictures.push_back(
            Picture(picture.file.c_str(), row.drawn.at(n)));
        ++n;
      }
    }
    drawer_.answer.status = DrawStatus::kDone;
    platform_.opened.clear();

    flow_.OnDrawPictures();
    platform_.opened.clear();
    flow_.OnOpenPicturesFolder();

    EXPECT_EQ(flow_.picturesFolder(), row.opened) << row.name;
    EXPECT_EQ(view_.openPicturesFolder, !row.opened.empty()) << row.name;
    EXPECT_EQ(platform_.opened, row.opened.empty()
                                    ? std::vector<std::string>{}
                                    : std::vector<std::string>{row.opened})
        << row.name;
  }

  // "Create file" draws nothing: there is no pictures folder to offer.
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true)};
  flow_.OnDrawPictures();
  ASSERT_EQ(view_.openPicturesFolder, true);
  flow_.OnCreateFile();
  EXPECT_EQ(view_.openPicturesFolder, false);
  EXPECT_EQ(flow_.picturesFolder(), "");
}

// The status line and what it offers to open belong to the folder of the
// run; another folder in the box clears them.
TEST_F(DialogFlowTest, AnotherFolderClearsTheLastRun) {
  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true)};
  flow_.OnDrawPictures();
  ASSERT_EQ(view_.openReport, true);
  ASSERT_EQ(view_.openPicturesFolder, true);
  const std::string status = StatusLine();

  // The same folder again (the picker chose it once more) keeps the run.
  flow_.OnFolderChanged("/cases");
  EXPECT_EQ(StatusLine(), status);
  EXPECT_EQ(view_.openReport, true);

  flow_.OnFolderChanged("/cases/2019");
  // The folder is taken when a command starts, not before.
  EXPECT_EQ(flow_.folderPath(), "/cases");
  EXPECT_EQ(StatusLine(), "");
  EXPECT_EQ(view_.openReport, false);
  EXPECT_EQ(view_.openPicturesFolder, false);
  EXPECT_EQ(flow_.reportPath(), "");
  EXPECT_EQ(flow_.picturesFolder(), "");
  platform_.opened.clear();
  flow_.OnOpenReport();
  flow_.OnOpenPicturesFolder();
  EXPECT_TRUE(platform_.opened.empty());

  // Typing the old folder back does not bring the old run back, and
  // clearing twice says nothing more.
  const std::size_t lines = view_.statusLines.size();
  flow_.OnFolderChanged("/cases");
  EXPECT_EQ(view_.statusLines.size(), lines);

  // A failed run's message belongs to its folder too.
  answer_.status = BatchStatus::kFolderNotListable;
  answer_.error = "The folder \"/gone\" cannot be listed: No such file";
  flow_.SetFolderPath("/gone");
  flow_.OnCreateFile();
  ASSERT_EQ(StatusLine(), answer_.error);
  flow_.OnFolderChanged("/cases");
  EXPECT_EQ(StatusLine(), "");
}

// Where the system has no program for the script, the report or the
// pictures folder, the status line says so, with the path, under what the
// run said; saying it again does not pile up.
TEST_F(DialogFlowTest, WhatCannotBeOpenedIsSaidWithItsPath) {
  platform_.openSucceeds = false;
  const std::string created = "2 of 2 files converted. Script saved to " +
                              scriptPath_;
  const std::string reportNotOpened =
      "The report \"" + reportPath_ +
      "\" could not be opened: no program is set up to open it.";

  answer_.scriptNotOpened = true;
  flow_.OnCreateFile();
  EXPECT_EQ(StatusLine(), created + "\nThe script \"" + scriptPath_ +
                              "\" could not be opened: no program is set up "
                              "to open it.");
  flow_.OnOpenReport();
  flow_.OnOpenReport();
  EXPECT_EQ(StatusLine(), created + "\n" + reportNotOpened);

  answer_.scriptNotOpened = false;
  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true)};
  flow_.OnDrawPictures();
  const std::string drawn =
      "2 of 2 files converted. 1 of 3 pictures drawn. Script saved to " +
      scriptPath_;
  EXPECT_EQ(StatusLine(), drawn + "\n" + reportNotOpened);
  EXPECT_EQ(platform_.opened.back(), reportPath_);
  flow_.OnOpenPicturesFolder();
  EXPECT_EQ(StatusLine(), drawn +
                              "\nThe pictures folder \"Pedigree plots\" "
                              "could not be opened: no program is set up to "
                              "open it.");

  // Opened as asked, nothing is added.
  platform_.openSucceeds = true;
  flow_.OnCreateFile();
  flow_.OnOpenReport();
  EXPECT_EQ(StatusLine(), created);
}

// The desktop's opener may say only later that it found no program: the
// window passes that on, and the status line names what it was.
TEST_F(DialogFlowTest, AnOpenerThatFailsLaterIsSaidToo) {
  flow_.OnCreateFile();
  const std::string created =
      "2 of 2 files converted. Script saved to " + scriptPath_;
  ASSERT_EQ(StatusLine(), created);
  flow_.OnNotOpened(scriptPath_);
  EXPECT_EQ(StatusLine(), created + "\nThe script \"" + scriptPath_ +
                              "\" could not be opened: no program is set up "
                              "to open it.");
  flow_.OnNotOpened(reportPath_);
  EXPECT_EQ(StatusLine(), created + "\nThe report \"" + reportPath_ +
                              "\" could not be opened: no program is set up "
                              "to open it.");

  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true)};
  flow_.OnDrawPictures();
  flow_.OnNotOpened("Pedigree plots");
  EXPECT_NE(StatusLine().find("\nThe pictures folder \"Pedigree plots\" "
                              "could not be opened"),
            std::string::npos)
      << StatusLine();
}

// A folder whose case files are all damaged: no R, the status line says
// none converted with the first reasons and points to the report, which
// is written and offered but not opened; the subfolders' case files are
// pointed to. The real batch run.
TEST(DialogFlowRunTest, NothingConvertedStartsNoR) {
  TestFolder cases, output;
  cases.Write("Broken.kvr", "#Output\r\n");
  cases.Write("readme.txt", "hello\r\n");
  cases.Write("2024/Case.kvr",
              testing::OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}}, {},
                                    {{"H1", {{0, 1}}, 0, 0}}));
  const std::string script = BytesFromPath(output.path() / "Rcommands.R");
  const std::string report = BytesFromPath(output.path() / "Rcommands.html");
  for (bool redraw : {false, true}) {
    FakeView view;
    FakePlatform platform(script);
    FakeDrawer drawer;
    DialogFlow flow(view, platform, drawer);
    view.flow = &flow;
    flow.SetFolderPath(cases.str());

    redraw ? flow.OnDrawAllAgain() : flow.OnDrawPictures();

    EXPECT_EQ(drawer.calls, 0);
    EXPECT_TRUE(view.progressWindows.empty());
    ASSERT_FALSE(view.statusLines.empty());
    const std::string& status = view.statusLines.back();
    EXPECT_TRUE(
        status.starts_with("None of the 2 case files could be "
                           "converted:\nBroken.kvr: "))
        << status;
    EXPECT_NE(status.find("\nreadme.txt: "), std::string::npos) << status;
    EXPECT_NE(status.find("\nThe report gives the reason for each.\nIts "
                          "subfolders hold 1 case file: tick \"Include "
                          "subdirectories\" to convert them. Script saved "
                          "to " +
                          script),
              std::string::npos)
        << status;
    EXPECT_TRUE(std::filesystem::exists(PathFromBytes(report)));
    EXPECT_EQ(view.openReport, true);
    EXPECT_EQ(flow.reportPath(), report);
    EXPECT_TRUE(platform.opened.empty());
  }

  // Ticked, the subfolder's case converts and R is asked to draw it.
  FakeView view;
  FakePlatform platform(script);
  FakeDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  DialogFlow flow(view, platform, drawer);
  view.flow = &flow;
  flow.SetFolderPath(cases.str());
  flow.SetIncludeSubdirectories(true);
  flow.OnDrawPictures();
  EXPECT_EQ(drawer.calls, 1);
  EXPECT_TRUE(view.statusLines.back().starts_with(
      "1 of 3 files converted; 2 rejected."))
      << view.statusLines.back();
}

TEST_F(DialogFlowTest, SavePromptOpensInTheCaseFolderThenWhereTheScriptWent) {
  drawer_.answer.status = DrawStatus::kDone;
  flow_.OnCreateFile();
  flow_.OnDrawPictures();
  // A run that saved nothing teaches nothing.
  answer_.status = BatchStatus::kCancelled;
  flow_.SetFolderPath("D:\\other cases");
  flow_.OnCreateFile();
  flow_.OnCreateFile();
  answer_.status = BatchStatus::kDone;
  flow_.SetFolderPath("/cases");
  flow_.OnCreateFile();

  EXPECT_EQ(
      platform_.saveFolders,
      (std::vector<std::string>{"/cases", output_.str(), "D:\\other cases",
                                "D:\\other cases", output_.str()}));
}

#ifndef _WIN32
// Cancel in the dialogs, with the real drawer and a stand-in R that has
// begun the script's picture as an empty file: the file goes, and so does
// R.
TEST(DialogFlowRunTest, CancelLeavesNoEmptyPicture) {
  namespace fs = std::filesystem;
  TestFolder cases, output, standIns;
  cases.Write("Case.kvr",
              testing::OrdinaryCase(
                  {{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {},
                  {{"H1", {{0, 2}, {1, 2}}, 0, 0}}));
  const fs::path picture = cases.path() / "Pedigree plots" / "Case - H1.png";
  BatchDrawOptions options;
  options.draw.rscript =
      testing::WriteStandIn(
          standIns.path(), "Rscript",
          "echo $$ > '" + (standIns.path() / "r.pid").string() +
              "'\n"
              "mkdir -p '" +
              picture.parent_path().string() + "'\n: > '" + picture.string() +
              "'\ntell case\n"
              "tell start \"$(hex 'Case - H1.png')\" \"$(hex '" +
              picture.string() + "')\"\nexec sleep 300\n")
          .string();
  BatchPictureDrawer drawer(options);
  FakeView view;
  FakePlatform platform((output.path() / "Rcommands.R").string());
  DialogFlow flow(view, platform, drawer);
  view.flow = &flow;
  flow.SetFolderPath(cases.str());
  // Cancelled once R has begun the picture, not at the first report,
  // which comes before R starts.
  view.onProgress = [&](const DrawProgress& progress) {
    if (!progress.current.empty()) flow.OnCancelDrawing();
  };

  flow.OnDrawPictures();

  ASSERT_FALSE(view.shown.empty());
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_NE(view.statusLines.back().find("Drawing cancelled"),
            std::string::npos)
      << view.statusLines.back();
  const long pid = testing::RecordedPid(standIns.path(), "r",
                                        std::chrono::seconds(0));
  ASSERT_NE(pid, 0);
  EXPECT_TRUE(testing::GoneWithin(pid, std::chrono::seconds(20))) << pid;
}

// Cancel in the dialogs while R hangs as it starts, before it says where
// its packages are: the drawing ends at once, that R goes, and no other R
// is started, for the report or anything else.
TEST(DialogFlowRunTest, CancelDuringAHangingRStartStartsNoOtherR) {
  namespace fs = std::filesystem;
  TestFolder cases, output, standIns;
  cases.Write("Case.kvr",
              testing::OrdinaryCase(
                  {{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {},
                  {{"H1", {{0, 2}, {1, 2}}, 0, 0}}));
  const fs::path starts = standIns.path() / "starts";
  const fs::path rscript = standIns.Write(
      "Rscript", "#!/bin/sh\necho $$ >> '" + starts.string() +
                     "'\nexec sleep 300\n");
  fs::permissions(rscript, fs::perms::owner_all);
  BatchDrawOptions options;
  options.draw.rscript = rscript.string();
  BatchPictureDrawer drawer(options);
  FakeView view;
  FakePlatform platform((output.path() / "Rcommands.R").string());
  DialogFlow flow(view, platform, drawer);
  view.flow = &flow;
  flow.SetFolderPath(cases.str());
  const auto started = [&] {
    std::ifstream in(starts);
    std::vector<long> pids;
    for (long pid = 0; in >> pid;) pids.push_back(pid);
    return pids;
  };
  // Cancelled as soon as R has started, on the window's thread.
  view.holdUntil = [&] {
    if (started().empty()) return false;
    flow.OnCancelDrawing();
    return true;
  };

  flow.OnDrawPictures();

  ASSERT_FALSE(view.statusLines.empty());
  EXPECT_NE(view.statusLines.back().find("Drawing cancelled"),
            std::string::npos)
      << view.statusLines.back();
  ASSERT_EQ(started().size(), 1u) << "R was started after the cancel";
  EXPECT_TRUE(testing::GoneWithin(started()[0], std::chrono::seconds(20)));
}
#endif

}  // namespace
}  // namespace quillfern
