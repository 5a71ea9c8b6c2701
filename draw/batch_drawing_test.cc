// Drawing a batch run on several R processes, and only what changed, in
// real R with the stand-in Kestrova package of the build's library
// (QUILLFERN_R_LIBRARY).
#include "draw/batch_drawing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"
#include "draw/rscript_location.h"
#include "report/html_report.h"
#include "report/run_summary.h"

namespace quillfern {
namespace {

// A picture without the "Creation Time" text of its stamp, which is the
// time of the run and so differs from run to run.
std::string WithoutStampTime(std::string png) {
  const std::string key("tEXtCreation Time", 17);
  const std::size_t at = png.find(key);
  if (at == std::string::npos || at < 4) return png;
  std::size_t length = 0;
  for (std::size_t k = at - 4; k < at; ++k)
    length = (length << 8) | static_cast<unsigned char>(png[k]);
  png.erase(at - 4, 4 + 4 + length + 4);
  return png;
}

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
  }
  static void UseLibrary(const fs::path& library) {
    setenv("R_LIBS", library.c_str(), 1);
  }
};

const std::vector<TestPerson> kTrio = {
    {"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}};

// An ordinary case of "pedigrees" pictures; "variant" 1 changes its
// relations, not its pictures' names; "variant" 2 leaves its last pedigree
// without relations, which the package refuses to draw.
std::string Ordinary(int pedigrees, int variant = 0) {
  std::vector<testing::TestPedigree> list;
  for (int i = 1; i <= pedigrees; ++i) {
    std::vector<std::pair<int, int>> relations = {{variant == 1 ? 1 : 0, 2}};
    if (variant == 2 && i == pedigrees) relations.clear();
    list.push_back({"H" + std::to_string(i), relations, 0, 0});
  }
  return OrdinaryCase(kTrio, {}, list);
}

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
  return p.file + (p.drawn ? " drawn" : " not drawn") +
         (p.unchanged ? " unchanged" : "") +
         (p.refused ? (p.personsOnly ? " refused as persons: "
                                     : " refused as reason: ") +
                          p.reason
                    : "") +
         (p.error.empty() ? "" : " error: " + p.error);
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
      DrawPictures(plainBatch.scriptPath, ExpectedPictureCount(plainBatch), {},
                   nullptr, noCancel);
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
    // starts once, named by its place in the script.
    std::set<int> started;
    int done = 0;
    for (const DrawProgress& p : run.progress) {
      EXPECT_EQ(p.expected, 12);
      EXPECT_GE(p.done, done);
      if (p.done == done) {
        EXPECT_TRUE(started.insert(p.index).second) << p.index;
        EXPECT_EQ(p.current, plain.pictures.at(p.index).file);
      }
      done = p.done;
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
  UseLibrary(library.path());
  TestFolder cases, output;
  WriteCases(cases);
  BatchResult batch = Convert(cases, output);
  const Recorded first = DrawBatch(batch);
  ASSERT_EQ(first.result.status, DrawStatus::kDone) << first.result.message;
  const std::vector<fs::path> pictures = PicturePaths(batch);

  // Nothing changed: R is not even looked for.
  BatchDrawOptions noR;
  noR.draw.rscript = "/nonexistent/Rscript";
  const Recorded again = DrawBatch(batch, noR);
  EXPECT_EQ(again.result.status, DrawStatus::kDone) << again.result.message;
  EXPECT_TRUE(again.progress.empty());
  std::vector<std::string> unchanged = Described(first.result);
  for (std::string& line : unchanged)
    line.replace(line.find(" drawn"), 6, " drawn unchanged");
  EXPECT_EQ(Described(again.result), unchanged);
  EXPECT_NE(RunSummary(batch, &again.result)
                .find("12 of 12 pictures drawn (12 unchanged), 1 refused"),
            std::string::npos)
      << RunSummary(batch, &again.result);
  const std::string report = ReportHtml(batch, &again.result, "");
  for (const char* part :
       {"<tr><th>Pictures drawn</th><td>12</td></tr>\n"
        "<tr><th>Pictures unchanged</th><td>12</td></tr>\n"
        "<tr><th>Pedigrees refused by R</th><td>1</td></tr>\n",
        "Every picture was current, so R was not started: 12 of 12 pictures "
        "drawn, 12 of them unchanged since they were last drawn.",
        "<img src=\"file://",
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
  int reports = 0;
  const DrawResult result = DrawBatchPictures(
      batch, options,
      [&](const DrawProgress&) {
        if (++reports == 1) cancel = true;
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

TEST(TimeLeftTextTest, RoundsToWhatMatters) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{-1, ""},
               {0, "a few seconds left"},
               {9, "a few seconds left"},
               {10, "about 10 s left"},
               {44, "about 40 s left"},
               {54, "about 50 s left"},
               {55, "about 1 min left"},
               {89, "about 1 min left"},
               {90, "about 2 min left"},
               {5340, "about 89 min left"},
               {5400, "about 2 h left"}};
  for (const auto& c : cases)
    EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace quillfern
