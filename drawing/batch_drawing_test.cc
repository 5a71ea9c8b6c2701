// Drawing a batch run on several R processes, and only what changed, in
// real R with the stand-in Kestrova package of the build's library
// (QUILLFERN_R_LIBRARY).
#include "drawing/batch_drawing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"
#include "driver/driver_output.h"
#include "driver/listed_pictures_for_tests.h"
#include "drawing/drawing_cases_for_tests.h"
#include "rinstall/rscript_location.h"
#include "driver/stand_in_rscript_for_tests.h"
#include "report/html_report.h"
#include "report/run_summary.h"

namespace quillfern {
namespace {

using drawing_cases::kTrio;
using drawing_cases::Ordinary;
using drawing_cases::WithoutStampTime;

namespace fs = std::filesystem;

using testing::FakePlatform;
using testing::OrdinaryCase;
using testing::TestPerson;
using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

// Each test runs in a process of its own, so the environment is simply set.
class BatchDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindRscript().empty()) GTEST_SKIP() << "Rscript is not installed";
    ASSERT_TRUE(fs::exists(fs::path(QUILLFERN_R_LIBRARY) / "Kestrova"))
        << "the stand-in package is not installed in " QUILLFERN_R_LIBRARY;
    UseLibrary(QUILLFERN_R_LIBRARY);
    setenv("R_LIBS_USER", "/nonexistent", 1);
    // Where R's libraries are is kept in a cache of the test's own: tests
    // running at the same time would otherwise push each other's answers
    // out of the shared one, and a run that finds nothing to draw would
    // have to ask R again.
    setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
  }
  static void UseLibrary(const fs::path& library) {
    setenv("R_LIBS", library.c_str(), 1);
  }

 private:
  TestFolder cache_;
};

// Twelve pictures: a refused pedigree, a DVI case, a file that is no case,
// a subfolder, and cases of one to three pictures.
void WriteCases(const TestFolder& cases) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"Paternity.kvr", Ordinary(2, 2)},
      {"Archive/Old 2015.kvr", Ordinary(1)},
      {"notes.txt", "Lab notes, not a case\n"}};
  for (int i = 1; i <= 4; ++i)
    files.push_back(
        {"Case " + std::to_string(i) + ".kvr", Ordinary(i % 3 + 1)});
  const testing_files::PedigreeText parents = {{"Far", "Barn"},
                                               {"Mor", "Barn"}};
  const std::vector<testing_files::PersonText> family = {
      {"Far", "Male", 1}, {"Mor", "Female", 1}, {"Barn", "Male", 0}};
  files.push_back({"Site B.kvr", DviCase(FamiliesSection({FamilyText(
                                     "Hansen", family, {parents, parents})}))});
  for (const auto& [name, text] : files) cases.Write(name, text);
}

BatchResult Convert(const TestFolder& cases, const TestFolder& output,
                    bool keepGoing = true) {
  FakePlatform platform((output.path() / "Rcommands.R").string());
  BatchOptions options;
  options.keepGoing = keepGoing;
  return RunBatch(cases.str(), true, platform, options);
}

std::vector<fs::path> PicturePaths(const BatchResult& batch) {
  std::vector<fs::path> paths;
  for (const CaseOutcome& outcome : batch.cases) {
    for (const ExpectedPicture& picture : outcome.pictures)
      paths.push_back(fs::path(picture.folder) / picture.file);
  }
  return paths;
}

struct Recorded {
  std::vector<DrawProgress> progress;
  DrawResult result;
};

Recorded DrawBatch(const BatchResult& batch, BatchDrawOptions options = {}) {
  Recorded recorded;
  const std::atomic<bool> cancel{false};
  recorded.result = DrawBatchPictures(
      batch, options,
      [&recorded](const DrawProgress& p) { recorded.progress.push_back(p); },
      cancel);
  return recorded;
}

std::string Describe(const PictureOutcome& p) {
  std::string account;
  for (const std::string& name : p.drawnApart) account += " apart: " + name;
  for (const std::string& name : p.leftOut) account += " left out: " + name;
  if (p.noMissingPerson) account += " no missing person";
  for (const PlaceholderParent& added : p.placeholders) {
    account += " " + added.label +
               (added.father ? " father of " : " mother of ") + added.child;
  }
  return p.file + (p.drawn ? " drawn" : " not drawn") +
         (p.unchanged ? " unchanged" : "") +
         (p.refused ? (p.personsOnly ? " refused as persons: "
                                     : " refused as reason: ") +
                          p.reason
                    : "") +
         (p.error.empty() ? "" : " error: " + p.error) + account;
}

std::vector<std::string> Described(const DrawResult& result) {
  std::vector<std::string> lines;
  for (const PictureOutcome& p : result.pictures) lines.push_back(Describe(p));
  return lines;
}

// What a one-process run of the whole script gives, but for the stamps.
TEST_F(BatchDrawingTest, SameOutcomesAndPicturesWhateverTheNumberOfProcesses) {
  TestFolder plainCases, plainOutput;
  WriteCases(plainCases);
  const BatchResult plainBatch = Convert(plainCases, plainOutput);
  ASSERT_EQ(plainBatch.status, BatchStatus::kDone);
  const std::atomic<bool> noCancel{false};
  const DrawResult plain =
      testing::DrawListed(plainBatch, {}, nullptr, noCancel);
  ASSERT_EQ(plain.status, DrawStatus::kDone) << plain.message;
  ASSERT_EQ(plain.pictures.size(), 12u);
  const std::vector<fs::path> plainPictures = PicturePaths(plainBatch);

  // More processes than cases, too.
  std::vector<std::string> firstStamped;
  for (const unsigned jobs : {1u, 3u, 9u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    TestFolder cases, output;
    WriteCases(cases);
    const BatchResult batch = Convert(cases, output);
    BatchDrawOptions options;
    options.jobs = jobs;
    const Recorded run = DrawBatch(batch, options);
    EXPECT_EQ(run.result.status, DrawStatus::kDone) << run.result.message;
    EXPECT_EQ(Described(run.result), Described(plain)) << run.result.rOutput;

    // Progress counts every process's pictures together; each picture
    // starts once, named by its place in the script and its case. The
    // first report, before R starts, says what is to be drawn.
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress[0].done, 0);
    EXPECT_EQ(run.progress[0].index, -1);
    EXPECT_EQ(run.progress[0].current, "");
    std::vector<std::string> caseOf;
    for (const CaseOutcome& outcome : batch.cases) {
      for (std::size_t i = 0; i < outcome.pictures.size(); ++i)
        caseOf.push_back(outcome.path);
    }
    std::set<int> started;
    int done = 0;
    for (std::size_t n = 1; n < run.progress.size(); ++n) {
      const DrawProgress& p = run.progress[n];
      EXPECT_GE(p.done, done);
      if (p.done == done) {
        EXPECT_TRUE(started.insert(p.index).second) << p.index;
        EXPECT_EQ(p.current, plain.pictures.at(p.index).file);
        EXPECT_EQ(p.caseFile, caseOf.at(p.index));
      }
      done = p.done;
    }
    for (const DrawProgress& p : run.progress) {
      EXPECT_EQ(p.expected, 12);
      EXPECT_EQ(p.unchanged, 0);
    }
    EXPECT_EQ(done, 12);
    EXPECT_EQ(started.size(), 12u);

    // Each picture is R's own bytes with the stamp put in before IEND, and
    // the same bytes whatever the number of processes.
    const std::vector<fs::path> pictures = PicturePaths(batch);
    ASSERT_EQ(pictures.size(), plainPictures.size());
    std::vector<std::string> stamped;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const std::string drawn = WithoutStampTime(ReadBytes(pictures[i]));
      stamped.push_back(drawn);
      const std::string bare = ReadBytes(plainPictures[i]);
      ASSERT_GT(bare.size(), 12u) << plainPictures[i];
      ASSERT_GT(drawn.size(), bare.size()) << pictures[i];
      EXPECT_EQ(drawn.substr(0, bare.size() - 12),
                bare.substr(0, bare.size() - 12))
          << pictures[i];
      EXPECT_EQ(drawn.substr(drawn.size() - 12), bare.substr(bare.size() - 12))
          << pictures[i];
    }
    if (firstStamped.empty()) firstStamped = stamped;
    EXPECT_TRUE(stamped == firstStamped);
  }
}

// A second run starts no R; after a change, only the cases it touched are
// drawn again.
TEST_F(BatchDrawingTest, DrawsAgainOnlyWhatChanged) {
  // A library of the test's own, so that the package can change.
  TestFolder library;
  fs::copy(fs::path(QUILLFERN_R_LIBRARY) / "Kestrova",
           library.path() / "Kestrova", fs::copy_options::recursive);
  // The package needs another of the library, as far as what names the
  // packages goes (R loads the package as it was installed).
  const fs::path description = library.path() / "Kestrova" / "DESCRIPTION";
  std::string text = ReadBytes(description);
  const std::size_t imports = text.find("\nImports: ");
  ASSERT_NE(imports, std::string::npos) << text;
  text.insert(imports + 10, " Helper (>= 1.0),");
  library.Write("Kestrova/DESCRIPTION", text);
  library.Write("Helper/DESCRIPTION", "Package: Helper\nVersion: 1.0\n");
  UseLibrary(library.path());
  TestFolder cases, output;
  WriteCases(cases);
  BatchResult batch = Convert(cases, output);
  // R behind a script that notes each start of R.
  TestFolder logged;
  const fs::path starts = logged.path() / "starts";
  const fs::path rscript =
      logged.Write("Rscript", "#!/bin/sh\necho R >> '" + starts.string() +
                                  "'\nexec '" + FindRscript() + "' \"$@\"\n");
  fs::permissions(rscript, fs::perms::owner_all);
  BatchDrawOptions countingR;
  countingR.draw.rscript = rscript.string();
  const Recorded first = DrawBatch(batch, countingR);
  ASSERT_EQ(first.result.status, DrawStatus::kDone) << first.result.message;
  const std::vector<fs::path> pictures = PicturePaths(batch);

  // Nothing changed: R is not even started.
  const std::string startsBefore = ReadBytes(starts);
  EXPECT_FALSE(startsBefore.empty());
  const Recorded again = DrawBatch(batch, countingR);
  EXPECT_EQ(ReadBytes(starts), startsBefore);
  EXPECT_EQ(again.result.status, DrawStatus::kDone) << again.result.message;
  // The one report says that nothing is to be drawn.
  ASSERT_EQ(again.progress.size(), 1u);
  EXPECT_EQ(again.progress[0].expected, 0);
  EXPECT_EQ(again.progress[0].unchanged, 12);
  std::vector<std::string> unchanged = Described(first.result);
  for (std::string& line : unchanged)
    line.replace(line.find(" drawn"), 6, " drawn unchanged");
  EXPECT_EQ(Described(again.result), unchanged);
  // The account comes back from the stamp with the picture.
  EXPECT_NE(std::find(unchanged.begin(), unchanged.end(),
                      "Hansen.png drawn unchanged no missing person"),
            unchanged.end());
  EXPECT_NE(RunSummary(batch, &again.result)
                .find("All 12 pictures are current; none needed drawing. 1 "
                      "of them shows a pedigree the package refused."),
            std::string::npos)
      << RunSummary(batch, &again.result);
  const std::string report = ReportHtml(batch, &again.result, "");
  for (const char* part :
       {"<tr><th>Pictures drawn</th><td>0</td></tr>\n"
        "<tr><th>Pictures unchanged</th><td><a href=\"#show-unchanged\">12"
        "</a></td></tr>\n"
        "<tr><th>Pedigrees refused by the Kestrova package</th><td><a "
        "href=\"#show-refused\">1"
        "</a></td></tr>\n",
        "<p class=\"run ok\">All 12 pictures are current; none needed "
        "drawing.</p>",
        "<a href=\"file://", "<img src=\"data:image/png;base64,",
        "<p class=\"unchanged\">Unchanged: nothing that draws it has changed "
        "since it was drawn.</p>\n<p class=\"refused\">The Kestrova package "
        "refused this pedigree: Cannot plot a pedigree without any "
        "relations. It was drawn instead as its persons, without links."}) {
    EXPECT_NE(report.find(part), std::string::npos) << part;
  }

  const auto picture = [&](const char* name) {
    for (const fs::path& p : pictures) {
      if (p.filename() == name) return p;
    }
    ADD_FAILURE() << name;
    return fs::path();
  };
  const std::vector<std::string> all = {
      "Paternity.kvr", "Site B.kvr", "Archive/Old 2015.kvr",
      "Case 1.kvr",    "Case 2.kvr", "Case 3.kvr",
      "Case 4.kvr"};
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> drawn;  // cases drawn again
    bool redraw = false;
    bool keepGoing = true;
  } steps[] = {
      {"a case's relations",
       [&] { cases.Write("Case 2.kvr", Ordinary(3, 1)); },
       {"Case 2.kvr"}},
      {"a picture replaced by another of its case",
       [&] {
         fs::copy_file(picture("Case 1 - H1.png"), picture("Case 1 - H2.png"),
                       fs::copy_options::overwrite_existing);
       },
       {"Case 1.kvr"}},
      {"a picture replaced by another case's",
       [&] {
         fs::copy_file(picture("Case 1 - H2.png"), picture("Case 4 - H2.png"),
                       fs::copy_options::overwrite_existing);
       },
       {"Case 4.kvr"}},
      {"a picture deleted",
       [&] { fs::remove(picture("Hansen.png")); },
       {"Site B.kvr"}},
      {"a picture cut short",
       [&] {
         const fs::path p = picture("Old 2015 - H1.png");
         fs::resize_file(p, fs::file_size(p) - 30);
       },
       {"Archive/Old 2015.kvr"}},
      {"a new case listed before the others (their numbers change)",
       [&] { cases.Write("A first.kvr", Ordinary(1)); },
       {"A first.kvr"}},
      {"--redraw", [] {}, all, true},
      {"no keep-going lines in the script", [] {}, all, false, false},
      {"the package reinstalled",
       [&] {
         std::ofstream(library.path() / "Kestrova" / "DESCRIPTION",
                       std::ios::app)
             << "Built: again\n";
       },
       all, false, false},
      {"a package it needs upgraded",
       [&] {
         library.Write("Helper/DESCRIPTION", "Package: Helper\nVersion: 1.1\n");
       },
       all, false, false},
      {"a package it needs removed",
       [&] { fs::remove_all(library.path() / "Helper"); }, all, false, false},
      {"nothing changed since", [] {}, {}, false, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    batch = Convert(cases, output, step.keepGoing);
    BatchDrawOptions options;
    options.redraw = step.redraw;
    options.jobs = 2;
    const Recorded run = DrawBatch(batch, options);
    ASSERT_EQ(run.result.status, DrawStatus::kDone) << run.result.message;
    std::size_t index = 0;
    int expected = 0;
    for (const CaseOutcome& outcome : batch.cases) {
      const bool drawn =
          std::find(step.drawn.begin(), step.drawn.end(), outcome.path) !=
              step.drawn.end() ||
          (step.drawn.size() == all.size() && !outcome.pictures.empty());
      for (std::size_t i = 0; i < outcome.pictures.size(); ++i, ++index) {
        const PictureOutcome& p = run.result.pictures.at(index);
        EXPECT_TRUE(p.drawn) << Describe(p);
        EXPECT_EQ(p.unchanged, !drawn) << Describe(p);
        if (drawn) ++expected;
      }
    }
    EXPECT_EQ(index, run.result.pictures.size());
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.back().done, expected);
    EXPECT_EQ(run.progress.back().expected, expected);
    // From the start, what is to be drawn and what is left alone.
    EXPECT_EQ(run.progress.front().expected, expected);
    EXPECT_EQ(run.progress.front().unchanged,
              static_cast<int>(index) - expected);
  }
}

// Cancel ends every R process at once and leaves nothing behind.
TEST_F(BatchDrawingTest, CancelEndsEveryProcess) {
  TestFolder cases, output;
  for (int i = 0; i < 40; ++i)
    cases.Write("Case " + std::to_string(i) + ".kvr", Ordinary(3));
  const BatchResult batch = Convert(cases, output);
  // The run's own temporary folder, to see that it leaves nothing there.
  TestFolder temp;
  const char* oldTemp = getenv("TMPDIR");
  const std::string savedTemp = oldTemp ? oldTemp : "";
  setenv("TMPDIR", temp.path().c_str(), 1);
  std::atomic<bool> cancel{false};
  BatchDrawOptions options;
  options.jobs = 3;
  // Cancelled before R starts, and once R has drawn.
  const DrawResult before = DrawBatchPictures(
      batch, options, [&](const DrawProgress&) { cancel = true; }, cancel);
  EXPECT_EQ(before.status, DrawStatus::kCancelled) << before.message;
  cancel = false;
  const DrawResult result = DrawBatchPictures(
      batch, options,
      [&](const DrawProgress& p) {
        if (p.done > 0) cancel = true;
      },
      cancel);
  EXPECT_EQ(result.status, DrawStatus::kCancelled) << result.message;
  EXPECT_LT(std::count_if(result.pictures.begin(), result.pictures.end(),
                          [](const PictureOutcome& p) { return p.drawn; }),
            120);
  // No R process of the run is left, and no file of it.
  for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
    const std::string commandLine = ReadBytes(process.path() / "cmdline");
    EXPECT_EQ(commandLine.find(temp.str()), std::string::npos) << commandLine;
  }
  // (R's own session folders, "Rtmp...", are left by any R that is ended
  // at once; that is the single process's business, not the split's.)
  for (const fs::directory_entry& entry : fs::directory_iterator(temp.path())) {
    if (!entry.path().filename().string().starts_with("Rtmp"))
      ADD_FAILURE() << "left behind: " << entry.path();
  }
  if (oldTemp) {
    setenv("TMPDIR", savedTemp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// Whether the file carries a fingerprint.
bool Stamped(const fs::path& picture) {
  return ReadBytes(picture).find("Quillfern fingerprint") != std::string::npos;
}

// An Rscript that runs the real one under "setup" (shell lines).
fs::path WrappedRscript(const TestFolder& folder, const std::string& setup) {
  const fs::path path = folder.path() / "Rscript";
  std::ofstream(path) << "#!/bin/sh\n"
                      << setup << "\nexec '" << FindRscript() << "' \"$@\"\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Sets an environment variable for one scope.
class Variable {
 public:
  Variable(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~Variable() { unsetenv(name_); }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
};

// A case whose section fails, or whose R ends in its middle, fails alone
// and is drawn again by the next run instead of calling its pictures
// current; the cases before it, in the same R process, are not drawn
// again. The case after one that ended R is drawn by a fresh R, even with
// one process at a time, and the failure names the case that ended R.
TEST_F(BatchDrawingTest, AFailedCaseIsDrawnAgainAndNoOtherCase) {
  const struct {
    const char* what;
    bool failingStatement;  // else R ends at the 4th plot() call
    // The next run draws only the failed case: a statement fails again,
    // while R, counting its plot() calls afresh, draws it.
    DrawStatus again;
    const char* message;  // the first run's
  } steps[] = {{"a statement of the second case fails", true,
                DrawStatus::kRFailed,
                "R reported an error in 1 statement of the command script, "
                "the first: plantederror"},
               {"R ends inside the second case's last picture", false,
                DrawStatus::kDone,
                "R ended while it drew \"B.kvr\" (exit status 1)."}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    TestFolder cases, output;
    for (const char* name : {"A.kvr", "B.kvr", "C.kvr"})
      cases.Write(name, Ordinary(2));
    const BatchResult batch = Convert(cases, output);
    ASSERT_EQ(batch.status, BatchStatus::kDone);
    std::optional<Variable> quit;
    if (step.failingStatement) {
      // An error in B's section outside its pictures: the same number of
      // bytes, so that the script's offsets hold.
      std::string script = ReadBytes(batch.scriptPath);
      const CaseOutcome& b = batch.cases.at(1);
      ASSERT_EQ(b.path, "B.kvr");
      const std::size_t at =
          script.find("showWarnings = FALSE", b.drawingBegin);
      ASSERT_LT(at, b.sectionEnd);
      script.replace(at, 20, "stop('plantederror')");
      std::ofstream(batch.scriptPath, std::ios::binary) << script;
    } else {
      quit.emplace("KESTROVA_TEST_QUIT_AT", "4");
    }
    BatchDrawOptions options;
    options.jobs = 1;
    const std::vector<fs::path> pictures = PicturePaths(batch);
    ASSERT_EQ(pictures.size(), 6u);

    const Recorded first = DrawBatch(batch, options);
    EXPECT_EQ(first.result.status, DrawStatus::kRFailed) << first.result.message;
    EXPECT_EQ(first.result.message, step.message);
    EXPECT_TRUE(Stamped(pictures[0]) && Stamped(pictures[1]));
    for (const std::size_t i : {2u, 3u}) {
      EXPECT_FALSE(fs::exists(pictures[i]) && Stamped(pictures[i]))
          << pictures[i];
    }
    for (const std::size_t i : {4u, 5u}) {
      EXPECT_TRUE(fs::exists(pictures[i]) && Stamped(pictures[i]))
          << pictures[i];
      EXPECT_TRUE(first.result.pictures[i].drawn)
          << Describe(first.result.pictures[i]);
    }

    const Recorded again = DrawBatch(batch, options);
    EXPECT_EQ(again.result.status, step.again) << again.result.message;
    ASSERT_EQ(again.result.pictures.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      const bool failedCase = i == 2 || i == 3;
      EXPECT_EQ(again.result.pictures[i].unchanged, !failedCase)
          << Describe(again.result.pictures[i]);
    }
  }
}

// The R processes of the run whose temporary folder is "temp".
int RProcessesIn(const TestFolder& temp) {
  int count = 0;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
    const std::string commandLine = ReadBytes(process.path() / "cmdline");
    if (commandLine.find(temp.str()) != std::string::npos &&
        commandLine.find("draw_driver") != std::string::npos)
      ++count;
  }
  return count;
}

// Every R process holds up at its eleventh picture until the test lets it
// go. The first draws ten (eight that pay R's first-use costs, two at its
// pace) and holds up; as it stalls, the cases left are worth another
// process, which takes the next cases and draws two of them while the
// first still holds the eleventh case. Once let go, everything is
// drawn, the same as by one process.
TEST_F(BatchDrawingTest, AHeldUpProcessLeavesTheCasesLeftToAnother) {
  TestFolder go;
  const fs::path goFile = go.path() / "go";
  const auto draw = [](const BatchResult& batch, unsigned jobs,
                       const std::function<void(const DrawProgress&)>& seen) {
    BatchDrawOptions options;
    options.jobs = jobs;
    const std::atomic<bool> noCancel{false};
    return DrawBatchPictures(batch, options, seen, noCancel);
  };
  const auto write = [](const TestFolder& cases) {
    for (int i = 1; i <= 14; ++i)
      cases.Write("Case " + std::to_string(i) + ".kvr", Ordinary(1));
  };
  Variable waitAt("KESTROVA_TEST_WAIT_AT", "11");
  Variable waitFor("KESTROVA_TEST_WAIT_FOR", goFile.string());

  TestFolder oneCases, oneOutput;
  write(oneCases);
  const BatchResult oneBatch = Convert(oneCases, oneOutput);
  std::ofstream(goFile) << "go";
  const DrawResult one = draw(oneBatch, 1, nullptr);
  ASSERT_EQ(one.status, DrawStatus::kDone) << one.message;
  fs::remove(goFile);

  TestFolder cases, output, temp;
  write(cases);
  const BatchResult batch = Convert(cases, output);
  Variable tmpdir("TMPDIR", temp.str());
  std::vector<int> doneFirst;  // the pictures done before the go
  int processesHeld = 0;
  int lastDone = 0;
  const DrawResult two = draw(batch, 2, [&](const DrawProgress& p) {
    if (p.done == lastDone) return;
    lastDone = p.done;
    if (fs::exists(goFile)) return;
    doneFirst.push_back(p.index);
    if (p.done == 12) {
      processesHeld = RProcessesIn(temp);
      std::ofstream(goFile) << "go";
    }
  });
  EXPECT_EQ(two.status, DrawStatus::kDone) << two.message;
  // The eleventh case stayed with the first process, held up, while the
  // second drew the two after it.
  EXPECT_EQ(doneFirst,
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}));
  EXPECT_EQ(processesHeld, 2);
  EXPECT_EQ(Described(two), Described(one));
  const std::vector<fs::path> onePictures = PicturePaths(oneBatch);
  const std::vector<fs::path> pictures = PicturePaths(batch);
  ASSERT_EQ(pictures.size(), 14u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_TRUE(Stamped(pictures[i])) << pictures[i];
    EXPECT_TRUE(WithoutStampTime(ReadBytes(pictures[i])) ==
                WithoutStampTime(ReadBytes(onePictures[i])))
        << pictures[i];
  }
}

// Two runs on one folder at once, with an edit between their starts: the
// older run draws over a picture the newer one has checked and not yet
// stamped. The newer run's stamp must not go onto the older picture, so
// that a third run draws the edited case again.
TEST_F(BatchDrawingTest, OverlappingRunsNeverStampAnOlderPictureCurrent) {
  TestFolder cases, outputOld, outputNew, outputLast, wrapper;
  cases.Write("X.kvr", Ordinary(2));
  const BatchResult older = Convert(cases, outputOld);
  cases.Write("X.kvr", Ordinary(2, 1));
  const BatchResult newer = Convert(cases, outputNew);
  const fs::path go = wrapper.path() / "go";

  // The newer run stops in the plot() of its second picture, its first
  // drawn and checked.
  BatchDrawOptions paused;
  paused.draw.rscript = WrappedRscript(
      wrapper, "KESTROVA_TEST_WAIT_AT=2 KESTROVA_TEST_WAIT_FOR='" +
                   go.string() + "'\nexport KESTROVA_TEST_WAIT_AT "
                                 "KESTROVA_TEST_WAIT_FOR")
                            .string();
  std::mutex mutex;
  std::condition_variable firstDone;
  bool checked = false;
  DrawResult newerResult;
  const std::atomic<bool> noCancel{false};
  std::thread newerRun([&] {
    DrawResult result = DrawBatchPictures(
        newer, paused,
        [&](const DrawProgress& p) {
          std::lock_guard lock(mutex);
          if (p.done >= 1) checked = true;
          firstDone.notify_all();
        },
        noCancel);
    std::lock_guard lock(mutex);
    newerResult = std::move(result);
    checked = true;
    firstDone.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    firstDone.wait_for(lock, std::chrono::seconds(120),
                       [&] { return checked; });
  }
  const Recorded olderRun = DrawBatch(older);
  std::ofstream(go) << "go\n";
  newerRun.join();
  EXPECT_EQ(olderRun.result.status, DrawStatus::kDone)
      << olderRun.result.message;
  EXPECT_EQ(newerResult.status, DrawStatus::kDone) << newerResult.message;

  const BatchResult last = Convert(cases, outputLast);
  const Recorded third = DrawBatch(last);
  EXPECT_EQ(third.result.status, DrawStatus::kDone) << third.result.message;
  ASSERT_EQ(third.result.pictures.size(), 2u);
  for (const PictureOutcome& p : third.result.pictures)
    EXPECT_FALSE(p.unchanged) << Describe(p);
}

// How a picture can fail to be drawn where the script says it.
struct Misplaced {
  const char* what;
  std::string rscriptSetup;  // shell lines before R; none: R as it is
  std::string setwd;         // KESTROVA_TEST_SETWD
  bool readOnlyCaseFolder = false;
  std::string error;  // every picture's error starts with it
};

// A picture counts as drawn only when a whole PNG this run wrote lies at
// the path the script names; nothing is drawn into another folder, and no
// cut file is left behind.
void ExpectDrawnOnlyWholeAndInPlace(const Misplaced& step,
                                    const fs::path& elsewhere) {
  SCOPED_TRACE(step.what);
  TestFolder cases, output, wrapper;
  cases.Write("Locked/X.kvr", Ordinary(2));
  const BatchResult batch = Convert(cases, output);
  BatchDrawOptions options;
  if (!step.rscriptSetup.empty())
    options.draw.rscript = WrappedRscript(wrapper, step.rscriptSetup);
  std::optional<Variable> setwd;
  if (!step.setwd.empty()) setwd.emplace("KESTROVA_TEST_SETWD", step.setwd);
  if (step.readOnlyCaseFolder)
    fs::permissions(cases.path() / "Locked", fs::perms::owner_write,
                    fs::perm_options::remove);
  // R is started in an empty folder of its own.
  TestFolder workingFolder;
  const fs::path previous = fs::current_path();
  fs::current_path(workingFolder.path());
  const Recorded run = DrawBatch(batch, options);
  fs::current_path(previous);

  if (step.readOnlyCaseFolder)
    fs::permissions(cases.path() / "Locked", fs::perms::owner_write,
                    fs::perm_options::add);
  EXPECT_EQ(run.result.status, DrawStatus::kRFailed);
  const std::vector<fs::path> pictures = PicturePaths(batch);
  ASSERT_EQ(run.result.pictures.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const PictureOutcome& p = run.result.pictures[i];
    // Drawn only as the file at its path shows, never in part.
    EXPECT_EQ(p.drawn, fs::exists(pictures[i])) << Describe(p);
    if (fs::exists(pictures[i])) {
      EXPECT_FALSE(Stamped(pictures[i])) << pictures[i];
      EXPECT_GT(fs::file_size(pictures[i]), 0u);
    }
    if (!p.drawn) {
      EXPECT_TRUE(p.error.starts_with(step.error)) << Describe(p);
    }
  }
  // The later picture of a case R was moved out of is not drawn, there or
  // where R was moved.
  EXPECT_FALSE(run.result.pictures[1].drawn)
      << Describe(run.result.pictures[1]);
  EXPECT_FALSE(fs::exists(elsewhere / pictures[1].filename()));
  if (step.readOnlyCaseFolder) {
    EXPECT_EQ(run.result.pictures[0].error,
              "the picture folder \"" +
                  (cases.path() / "Locked" / "Pedigree plots").string() +
                  "\" could not be made or entered");
  }
  // Nothing was drawn into the folder R was started in.
  EXPECT_TRUE(fs::is_empty(workingFolder.path()));
}

TEST_F(BatchDrawingTest, APictureIsDrawnOnlyWholeAndWhereTheScriptSaysIt) {
  TestFolder elsewhere;
  const Misplaced steps[] = {
      {"a disk that is full", "ulimit -f 2\ntrap '' XFSZ", "", false,
       "the picture file is incomplete: "},
      {"plot() moves R to another folder", "", elsewhere.str(), false,
       "R's working folder was moved from the picture folder \""},
  };
  for (const Misplaced& step : steps)
    ExpectDrawnOnlyWholeAndInPlace(step, elsewhere.path());
}

TEST_F(BatchDrawingTest, ACaseFolderThatCannotBeWrittenFailsItsPictures) {
  if (IsSkipped()) return;
  if (geteuid() == 0)
    GTEST_SKIP() << "root may write every folder; run again as nobody";
  TestFolder elsewhere;
  ExpectDrawnOnlyWholeAndInPlace({"a case folder that cannot be written", "",
                                  "", true, "the picture folder \""},
                                 elsewhere.path());
}

// Two pedigrees whose names give one picture file: the second is drawn
// over the first, and the first is not counted as drawn, now or later.
TEST_F(BatchDrawingTest, APictureDrawnOverByAnotherOfItsNameIsNotDrawn) {
  TestFolder cases, output;
  cases.Write("Same.kvr",
              testing::OrdinaryCase(kTrio, {},
                                    {{"H1: Per", {{0, 2}}, 0, 0},
                                     {"H1- Per", {{1, 2}}, 0, 0},
                                     {"H2", {{0, 2}}, 0, 0}}));
  const BatchResult batch = Convert(cases, output);
  ASSERT_EQ(ExpectedPictureCount(batch), 3);
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "the next run" : "the first run");
    const Recorded run = DrawBatch(batch);
    ASSERT_EQ(run.result.pictures.size(), 3u);
    const PictureOutcome& over = run.result.pictures[0];
    EXPECT_FALSE(over.drawn) << Describe(over);
    EXPECT_FALSE(over.unchanged) << Describe(over);
    EXPECT_EQ(over.error,
              "the picture of \"H1- Per\" has the same file name and was "
              "drawn over it");
    EXPECT_TRUE(run.result.pictures[1].drawn);
    EXPECT_TRUE(run.result.pictures[2].drawn);
    EXPECT_NE(RunSummary(batch, &run.result).find("2 of 3 pictures drawn"),
              std::string::npos)
        << RunSummary(batch, &run.result);
  }
}

// Stand-ins for R over several processes: one that says it drew every
// picture where it liked and drew none where the script says, one that
// floods its output. The failure counts every process's pictures, and
// R's output is kept within one bound for the whole run.
TEST_F(BatchDrawingTest, EveryProcessCountsInTheMessageAndTheOutputBound) {
  TestFolder cases, output, standIns;
  WriteCases(cases);
  const BatchResult batch = Convert(cases, output);
  // Each process tells a case and a picture for every png() of the cases
  // it is given, at paths of its own.
  const std::string lying =
      "while [ \"$section\" != end ]; do\n"
      "  grep -E '^(mainDir <-|png\\()' \"$dir/$section\" |\n"
      "  while read -r line; do\n"
      "    case \"$line\" in mainDir*) tell case;; *) picture p.png;; esac\n"
      "  done\n"
      "  ask\n"
      "done\ntell end\n";
  const std::string flood =
      "head -c 3000000 /dev/zero | tr '\\0' e >&2\n" + lying;
  for (const auto& [what, body] :
       {std::pair<const char*, std::string>{"lying paths", lying},
        {"a flood on every process", flood}}) {
    SCOPED_TRACE(what);
    BatchDrawOptions options;
    options.jobs = 3;
    options.draw.rscript =
        testing::WriteStandIn(standIns.path(), "Rscript", body).string();
    const Recorded run = DrawBatch(batch, options);
    EXPECT_EQ(run.result.status, DrawStatus::kRFailed);
    EXPECT_EQ(run.result.message,
              "R ran the command script to its end, but 12 of 12 pictures "
              "were not drawn.");
    for (const PictureOutcome& p : run.result.pictures) {
      EXPECT_FALSE(p.drawn) << Describe(p);
      EXPECT_TRUE(p.error.starts_with("R wrote no picture file at \""))
          << Describe(p);
    }
    EXPECT_LE(run.result.rOutput.size(), DriverOutput::kMaxOutput + 3 * 64);
    for (const fs::path& picture : PicturePaths(batch))
      EXPECT_FALSE(fs::exists(picture)) << picture;
  }
}

// A FIFO at a picture's name: the run reads nothing that could block
// before R starts, and R, stuck on it, is ended by a cancel.
TEST_F(BatchDrawingTest, AFifoAtAPicturesNameHangsNothingACancelCannotEnd) {
  TestFolder cases, output;
  cases.Write("A.kvr", Ordinary(2));
  const BatchResult batch = Convert(cases, output);
  ASSERT_EQ(DrawBatch(batch).result.status, DrawStatus::kDone);
  const fs::path fifo = PicturePaths(batch).at(1);
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool rStarted = false;
  DrawResult result;
  std::thread run([&] {
    DrawResult drawn = DrawBatchPictures(
        batch, {},
        [&](const DrawProgress&) {
          std::lock_guard lock(mutex);
          rStarted = true;
          ended.notify_all();
        },
        cancel);
    std::lock_guard lock(mutex);
    result = std::move(drawn);
    done = true;
    ended.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    // The case is drawn again: R starts, and gets stuck on the FIFO, or
    // finds it no file to write.
    ended.wait_for(lock, std::chrono::seconds(60),
                   [&] { return done || rStarted; });
    EXPECT_TRUE(rStarted || done);
    cancel = true;
    if (!ended.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
      ADD_FAILURE() << "the run did not end when cancelled";
      // Free whatever waits on the FIFO, so that the test ends.
      close(open(fifo.c_str(), O_RDWR | O_NONBLOCK));
    }
  }
  run.join();
  EXPECT_NE(result.status, DrawStatus::kDone);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace quillfern
