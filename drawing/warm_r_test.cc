// The R process a drawer keeps between its drawings, in real R with the
// stand-in Kestrova package of the build's library (QUILLFERN_R_LIBRARY).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "convert/case_text_for_tests.h"
#include "drawing/batch_drawing.h"
#include "drawing/drawing_cases_for_tests.h"
#include "driver/stand_in_rscript_for_tests.h"
#include "report/html_report.h"
#include "report/run_summary.h"
#include "rinstall/rscript_location.h"

namespace quillfern {
namespace {

// "html" with the base64 bytes of every embedded PNG left out.
std::string WithoutEmbeddedPictures(const std::string& html) {
  static constexpr std::string_view kStart = "data:image/png;base64,";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = html.find(kStart, from)) != std::string::npos;) {
    out.append(html, from, at - from).append("data:image/png");
    from = html.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=",
        at + kStart.size());
    if (from == std::string::npos) from = html.size();
  }
  return out.append(html, from);
}

using drawing_cases::Ordinary;
using drawing_cases::WithoutStampTime;

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::OrdinaryCase;
using testing::TestPerson;

void WriteCases(const TestFolder& cases) {
  cases.Write("Paternity.kvr", Ordinary(2, 2));
  cases.Write("Archive/Old 2015.kvr", Ordinary(1));
  for (int i = 1; i <= 5; ++i)
    cases.Write("Case " + std::to_string(i) + ".kvr", Ordinary(i % 3 + 1));
}

BatchResult Convert(const TestFolder& cases, const TestFolder& output) {
  FakePlatform platform((output.path() / "Rcommands.R").string());
  return RunBatch(cases.str(), true, platform, BatchOptions{});
}

std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
       at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// What a drawing gives, in words that do not depend on the folders.
struct Seen {
  std::string outcome;
  std::vector<std::string> progress;
  std::string pictures;  // their bytes, without the stamps' times
};

Seen See(const BatchResult& batch, const DrawResult& result,
         const std::vector<DrawProgress>& progress, const TestFolder& cases,
         const TestFolder& output) {
  Seen seen;
  const auto plain = [&](std::string text) {
    return Replaced(Replaced(text, cases.str(), "CASES"), output.str(),
                    "OUTPUT");
  };
  seen.outcome = plain(
      std::to_string(static_cast<int>(result.status)) + " " + result.message +
      "\nR " + result.rVersion + "\noutput:\n" + result.rOutput +
      "\nreport:\n" +
      // The thumbnails it carries are the pictures' bytes, whose
      // stamps hold the times they were drawn.
      WithoutEmbeddedPictures(ReportHtml(batch, &result, "")));
  for (const PictureOutcome& p : result.pictures) {
    seen.outcome += p.file + (p.drawn ? " drawn" : " not drawn") +
                    (p.unchanged ? " unchanged" : "") +
                    (p.refused ? " refused " + p.reason : "") + " " + p.error +
                    "\n";
  }
  for (const DrawProgress& p : progress) {
    seen.progress.push_back(std::to_string(p.done) + "/" +
                            std::to_string(p.expected) + " " + p.current + " " +
                            plain(p.caseFile));
  }
  for (const CaseOutcome& outcome : batch.cases) {
    for (const ExpectedPicture& picture : outcome.pictures) {
      const fs::path path = fs::path(picture.folder) / picture.file;
      seen.pictures +=
          path.filename().string() + ":" +
          (fs::is_regular_file(path) ? WithoutStampTime(ReadBytes(path))
                                     : std::string("none")) +
          "\n";
    }
  }
  return seen;
}

// Whether process "id" is gone; waits for it (the keeper reaps it) as long
// as the test may take.
bool Gone(long id) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (kill(static_cast<pid_t>(id), 0) == 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class WarmRTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindRscript().empty()) GTEST_SKIP() << "Rscript is not installed";
    ASSERT_TRUE(fs::exists(fs::path(QUILLFERN_R_LIBRARY) / "Kestrova"))
        << "the stand-in package is not installed in " QUILLFERN_R_LIBRARY;
    // A library of the test's own, so that the package can change.
    fs::copy(fs::path(QUILLFERN_R_LIBRARY) / "Kestrova",
             library_.path() / "Kestrova", fs::copy_options::recursive);
    setenv("R_LIBS", library_.path().c_str(), 1);
    setenv("R_LIBS_USER", "/nonexistent", 1);
    // R behind a script that notes each start of R's driver and, as R
    // may at its start, writes to its standard error.
    rscript_ = logged_.Write(
        "Rscript", "#!/bin/sh\nif [ \"$1\" != -e ]; then echo R >> '" +
                       Starts().string() +
                       "'; echo 'R is starting' >&2; fi\nexec '" +
                       FindRscript() + "' \"$@\"\n");
    fs::permissions(rscript_, fs::perms::owner_all);
    options_.draw.rscript = rscript_.string();
    // One process a run, so that the starts can be counted.
    options_.jobs = 1;
  }

  fs::path Starts() const { return logged_.path() / "starts"; }
  std::size_t StartCount() const {
    const std::string starts = ReadBytes(Starts());
    return static_cast<std::size_t>(
        std::count(starts.begin(), starts.end(), '\n'));
  }

  struct Drawn {
    DrawResult result;
    std::vector<DrawProgress> progress;
  };
  // With "drawer", or with a fresh R when it is null.
  Drawn Draw(const BatchResult& batch, BatchPictureDrawer* drawer,
             bool redraw = false,
             const std::function<bool(const DrawProgress&)>& cancelAt = {}) {
    Drawn drawn;
    std::atomic<bool> cancel{false};
    const auto progress = [&](const DrawProgress& p) {
      drawn.progress.push_back(p);
      if (cancelAt && cancelAt(p)) cancel = true;
    };
    if (drawer) {
      drawn.result = drawer->DrawBatch(batch, redraw, progress, cancel);
    } else {
      BatchDrawOptions options = options_;
      options.redraw = redraw;
      drawn.result = DrawBatchPictures(batch, options, progress, cancel);
    }
    return drawn;
  }

  TestFolder library_;
  TestFolder logged_;
  fs::path rscript_;
  BatchDrawOptions options_;
};

// The same steps with one kept R and with a fresh R each time give the
// same outcomes, progress, R output, report and pictures; the kept R is
// started once.
TEST_F(WarmRTest, AKeptProcessDrawsAsAFreshOneAndStartsOnce) {
  TestFolder warmCases, warmOutput, freshCases, freshOutput;
  WriteCases(warmCases);
  WriteCases(freshCases);
  BatchPictureDrawer drawer(options_);
  const struct {
    const char* what;
    std::function<void(const TestFolder&)> change;
    bool redraw = false;
    bool clean = true;  // no statement fails, so the R is kept
  } steps[] = {
      {"the first drawing", [](const TestFolder&) {}},
      {"one case edited",
       [](const TestFolder& f) { f.Write("Case 2.kvr", Ordinary(3, 1)); }},
      {"a case that the package refuses, and a new one",
       [](const TestFolder& f) {
         f.Write("Case 4.kvr", Ordinary(2, 2));
         f.Write("Case 9.kvr", Ordinary(1));
       }},
      {"everything again", [](const TestFolder&) {}, true},
      // The pedigree the last run left in R must not stand in for the one
      // this run could not make.
      {"a case whose pedigree the package refuses to make",
       [](const TestFolder& f) {
         f.Write("Case 2.kvr",
                 OrdinaryCase({{"Per", true, 1}, {"Per", true, 1}}, {},
                              {{"H1", {{0, 1}}, 0, 0}}));
       }},
      // A statement that fails: the run fails as a fresh one does.
      {"a case whose picture cannot be written",
       [](const TestFolder& f) {
         const fs::path picture =
             f.path() / "Pedigree plots" / "Case 3 - H1.png";
         fs::remove(picture);
         fs::create_directories(picture);
         f.Write("Case 3.kvr", Ordinary(1, 1));
       },
       false, false},
  };
  long id = 0;
  std::size_t freshStarts = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(warmCases);
    step.change(freshCases);
    const BatchResult warmBatch = Convert(warmCases, warmOutput);
    const BatchResult freshBatch = Convert(freshCases, freshOutput);
    const std::size_t before = StartCount();
    const Drawn fresh = Draw(freshBatch, nullptr, step.redraw);
    freshStarts = StartCount() - before;
    const Drawn warm = Draw(warmBatch, &drawer, step.redraw);
    ASSERT_EQ(warm.result.status,
              step.clean ? DrawStatus::kDone : DrawStatus::kRFailed)
        << warm.result.message << "\nfresh: " << fresh.result.message
        << warm.result.rOutput;
    const Seen a =
        See(warmBatch, warm.result, warm.progress, warmCases, warmOutput);
    const Seen b =
        See(freshBatch, fresh.result, fresh.progress, freshCases, freshOutput);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_TRUE(a.pictures == b.pictures);
    EXPECT_NE(warm.result.rOutput.find("R is starting"), std::string::npos);
    if (!step.clean) {
      // When in doubt, the next run starts afresh.
      EXPECT_EQ(drawer.warm().Id(), 0);
      EXPECT_TRUE(Gone(id));
      continue;
    }
    ASSERT_NE(drawer.warm().Id(), 0);
    if (id == 0) {
      id = drawer.warm().Id();
    } else {
      EXPECT_EQ(drawer.warm().Id(), id);
    }
  }
  EXPECT_EQ(freshStarts, 1u);
  // One start for the kept R, one for each of the fresh runs.
  EXPECT_EQ(StartCount(), 1u + std::size(steps));
}

// What could make a kept process draw otherwise than a fresh one ends it,
// and a fresh one is started and kept; so does its death while idle.
TEST_F(WarmRTest, AKeptProcessThatMayDrawOtherwiseOrDiedIsReplaced) {
  TestFolder cases, output, otherCases, otherOutput;
  WriteCases(cases);
  WriteCases(otherCases);
  BatchPictureDrawer drawer(options_);
  BatchResult batch = Convert(cases, output);
  ASSERT_EQ(Draw(batch, &drawer).result.status, DrawStatus::kDone);
  const struct {
    const char* what;
    std::function<void()> change;
    bool freshStart = true;
  } steps[] = {
      {"one case edited, nothing else", [] {}, false},
      {"print pictures",
       [&] {
         drawer.ChoosePictures({PictureQuality::kPrint, true});
       }},
      {"the script's size",
       [&] {
         drawer.ChoosePictures({PictureQuality::kPrint, false});
       }},
      {"the package reinstalled",
       [&] {
         std::ofstream(library_.path() / "Kestrova" / "DESCRIPTION",
                       std::ios::app)
             << "Built: again\n";
       }},
      {"another folder", [&] { batch = Convert(otherCases, otherOutput); }},
      {"killed while idle, gone",
       [&] {
         const long id = drawer.warm().Id();
         ASSERT_EQ(kill(static_cast<pid_t>(id), SIGKILL), 0);
         ASSERT_TRUE(Gone(id));
       }},
      {"killed while idle, just now",
       [&] {
         ASSERT_EQ(kill(static_cast<pid_t>(drawer.warm().Id()), SIGKILL), 0);
       }},
  };
  int edit = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const long before = drawer.warm().Id();
    ASSERT_NE(before, 0);
    const std::size_t starts = StartCount();
    step.change();
    // One case edited in whichever folder is drawn.
    const TestFolder& folder = batch.folder == cases.str() ? cases : otherCases;
    folder.Write("Case 1.kvr", Ordinary(2, ++edit % 2));
    batch = Convert(folder, batch.folder == cases.str() ? output : otherOutput);
    const Drawn drawn = Draw(batch, &drawer);
    ASSERT_EQ(drawn.result.status, DrawStatus::kDone) << drawn.result.message;
    int drawnCount = 0;
    for (const PictureOutcome& p : drawn.result.pictures)
      drawnCount += p.drawn ? 1 : 0;
    EXPECT_EQ(drawnCount, ExpectedPictureCount(batch));
    EXPECT_EQ(StartCount() - starts, step.freshStart ? 1u : 0u);
    EXPECT_NE(drawer.warm().Id(), 0);
    EXPECT_EQ(drawer.warm().Id() != before, step.freshStart);
    if (step.freshStart) {
      EXPECT_TRUE(Gone(before));
    }
  }
}

// Cancel ends the kept process with every other; destroying the drawer
// ends the one it keeps.
TEST_F(WarmRTest, CancelAndTheDrawersEndEndTheKeptProcess) {
  TestFolder cases, output;
  for (int i = 0; i < 12; ++i)
    cases.Write("Case " + std::to_string(i) + ".kvr", Ordinary(3));
  const BatchResult batch = Convert(cases, output);
  auto drawer = std::make_unique<BatchPictureDrawer>(options_);
  ASSERT_EQ(Draw(batch, drawer.get()).result.status, DrawStatus::kDone);
  const long first = drawer->warm().Id();
  ASSERT_NE(first, 0);
  const Drawn cancelled =
      Draw(batch, drawer.get(), true,
           [](const DrawProgress& p) { return p.done > 0; });
  EXPECT_EQ(cancelled.result.status, DrawStatus::kCancelled);
  EXPECT_EQ(drawer->warm().Id(), 0);
  EXPECT_TRUE(Gone(first));

  ASSERT_EQ(Draw(batch, drawer.get(), true).result.status, DrawStatus::kDone);
  const long second = drawer->warm().Id();
  ASSERT_NE(second, 0);
  drawer.reset();
  EXPECT_TRUE(Gone(second));
}

// A script of only its header, which R runs before asking for sections
// that it is given none of.
class HeaderOnly final : public ScriptPictures {
 public:
  bool HandsOutSections() const override { return true; }
  std::string PicturePath(std::size_t) const override { return {}; }
  void CaseEnded(std::size_t, std::size_t, std::size_t, bool, const DrawResult&,
                 const std::vector<PictureFile>&) override {}
};

// A kept R forgets what the last run left: its variables, working folder,
// options and attached packages, and the process's state (environment
// variables, TZ, the umask, the random number generator's kind, the
// collation, task callbacks), as a fresh R never had them.
TEST_F(WarmRTest, AKeptProcessForgetsTheLastRun) {
  TestFolder first, second, elsewhere;
  const std::string look =
      "message('folder ', getwd())\n"
      "message('left ', exists('x'), ' ', "
      "!is.null(getOption('quillfern.left')), ' ', "
      "'package:tools' %in% search(), ' ', exists('.Random.seed'))\n"
      "message('state ', Sys.getenv('QUILLFERN_LEFT', 'unset'), ' ', "
      "Sys.getenv('HOME'), ' ', Sys.getenv('TZ', 'unset'), ' ', "
      "format(Sys.umask(NA)), ' ', paste(RNGkind(), collapse = ' '), ' ', "
      "Sys.getlocale('LC_COLLATE'), ' [', "
      "paste(getTaskCallbackNames(), collapse = ','), ']')\n"
      "made <- tempfile()\nfile.create(made)\n"
      "message('mode ', format(file.mode(made)))\nunlink(made)\n";
  const fs::path firstHeader = first.Write(
      "header.R", look +
                      "x <- 1\noptions(quillfern.left = TRUE)\n"
                      "library(tools)\nset.seed(1)\n"
                      "Sys.setenv(QUILLFERN_LEFT = 'yes', HOME = '/elsewhere', "
                      "TZ = 'Pacific/Auckland')\n"
                      "Sys.umask('077')\nRNGkind('Knuth-TAOCP-2002')\n"
                      "invisible(Sys.setlocale('LC_COLLATE', 'C'))\n"
                      "invisible(addTaskCallback(function(...) TRUE, "
                      "name = 'quillfern.left'))\nsetwd('" +
                      elsewhere.str() + "')\n");
  const fs::path secondHeader = second.Write("header.R", look);
  WarmR warm;
  const std::atomic<bool> cancel{false};
  std::string outputs[2];
  for (const fs::path& header : {firstHeader, secondHeader}) {
    WarmUse use{&warm, "the same", false};
    HeaderOnly pictures;
    const DrawResult result =
        DrawScriptPictures(header.string(), 0, options_.draw, pictures, nullptr,
                           nullptr, cancel, &use);
    ASSERT_EQ(result.status, DrawStatus::kDone) << result.message;
    EXPECT_EQ(use.reused, header == secondHeader);
    outputs[header == secondHeader] = result.rOutput;
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_NE(outputs[1].find("left FALSE FALSE FALSE FALSE\n"),
            std::string::npos)
      << outputs[1];
  EXPECT_NE(outputs[0].find("state unset "), std::string::npos) << outputs[0];
  EXPECT_NE(outputs[0].find("mode 644\n"), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[1].find(elsewhere.str()), std::string::npos);
  EXPECT_NE(warm.Id(), 0);
}

// The driver's marks as R on Windows writes them, with "\r\n": a stand-in
// R that keeps to the protocol is kept and takes the next run, telling its
// output before that run's header to nobody.
TEST_F(WarmRTest, MarksEndedWithACarriageReturnAreHeard) {
  TestFolder folder, first, second;
  const fs::path rscript = testing::WriteStandIn(
      folder.path(), "Rscript",
      "token=$7\n"
      "mark() { printf '@quillfern-warm %s %s\\r\\n' \"$token\" \"$1\" >&2; }\n"
      "mark started\n"
      "echo 'the header ran' >&2\n"
      "while :; do\n"
      "  tell end\n"
      "  mark idle\n"
      "  IFS= read -r line || exit 0\n"
      "  case \"$line\" in 'run x'*) ;; *) exit 0;; esac\n"
      "  echo 'forgetting the last run' >&2\n"
      "  mark started\n"
      "  echo 'the header ran' >&2\n"
      "  ask\n"
      "done\n");
  DrawOptions options;
  options.rscript = rscript.string();
  WarmR warm;
  std::atomic<bool> cancel{false};
  // Should the marks go unheard, R waits for good: the run is cancelled
  // then, and fails.
  std::mutex mutex;
  std::condition_variable over;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!over.wait_for(lock, std::chrono::seconds(60), [&] { return done; }))
      cancel = true;
  });
  std::string outputs[2];
  long ids[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    WarmUse use{&warm, "the same", false};
    HeaderOnly pictures;
    const fs::path header =
        (run == 0 ? first : second).Write("header.R", "# nothing\n");
    const DrawResult result = DrawScriptPictures(
        header.string(), 0, options, pictures, nullptr, nullptr, cancel, &use);
    EXPECT_EQ(result.status, DrawStatus::kDone) << result.message << "\n"
                                                << result.rOutput;
    EXPECT_EQ(use.reused, run == 1);
    outputs[run] = result.rOutput;
    ids[run] = warm.Id();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  over.notify_one();
  watchdog.join();
  EXPECT_EQ(outputs[0], "the header ran\n");
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_NE(ids[0], 0);
  EXPECT_EQ(ids[1], ids[0]);
}

}  // namespace
}  // namespace quillfern
