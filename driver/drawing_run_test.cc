// The drawing run in real R, with the stand-in Kestrova package installed
// into a library of the build (QUILLFERN_R_LIBRARY).
#include "driver/drawing_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"
#include "os/path_bytes.h"
#include "rinstall/rscript_location.h"
#include "driver/listed_pictures_for_tests.h"
#include "driver/stand_in_r_for_tests.h"
#include "driver/stand_in_rscript_for_tests.h"
#include "report/html_report.h"

namespace quillfern {

bool operator==(const DrawProgress& a, const DrawProgress& b) {
  return a.done == b.done && a.expected == b.expected && a.current == b.current;
}
void PrintTo(const DrawProgress& p, std::ostream* out) {
  *out << "{" << p.done << "/" << p.expected << " " << p.current << "}";
}
void PrintTo(const PictureOutcome& p, std::ostream* out) {
  *out << "{" << p.file << (p.drawn ? " drawn" : " not drawn")
       << (p.refused ? " refused" : "") << (p.personsOnly ? " persons" : "")
       << " reason \"" << p.reason << "\" error \"" << p.error << "\"}";
}
bool operator==(const PictureOutcome& a, const PictureOutcome& b) {
  return a.file == b.file && a.drawn == b.drawn && a.refused == b.refused &&
         a.reason == b.reason && a.personsOnly == b.personsOnly &&
         a.error == b.error;
}

namespace {

namespace fs = std::filesystem;

using testing::FakePlatform;
using testing::Gone;
using testing::OrdinaryCase;
using testing::ScopedVariable;
using testing::TestPedigree;
using testing::TestPerson;
using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

// R finds the stand-in package in the build's library and nowhere else.
class DrawingRunTest : public testing::StandInRTest {};

struct Recorded {
  std::vector<DrawProgress> progress;
  DrawResult result;
};

// One R process over the script at "script", whose pictures lie at
// "paths".
Recorded Draw(const std::string& script, const std::vector<std::string>& paths,
              const DrawOptions& options = {}) {
  Recorded recorded;
  const std::atomic<bool> cancel{false};
  recorded.result = testing::DrawListed(
      script, paths, options,
      [&recorded](const DrawProgress& p) { recorded.progress.push_back(p); },
      cancel);
  return recorded;
}

Recorded Draw(const BatchResult& batch) {
  return Draw(batch.scriptPath, testing::ListedPictures::PathsOf(batch));
}

PictureOutcome Outcome(const std::string& file, bool drawn,
                       const std::string& reason = "", bool persons = false,
                       const std::string& error = "") {
  PictureOutcome picture;
  picture.file = file;
  picture.drawn = drawn;
  picture.refused = !reason.empty();
  picture.reason = reason;
  picture.personsOnly = persons;
  picture.error = error;
  return picture;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::vector<TestPerson> kTrio = {
    {"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}};

// A paternity case whose "unrelated" pedigree has no links at all, so the
// package refuses to draw it.
void WritePaternityCase(const TestFolder& cases) {
  cases.Write("Paternity.kvr",
              OrdinaryCase(kTrio, {},
                           {{"H1: Per is the father", {{0, 2}, {1, 2}}, 0, 0},
                            {"H2: Unrelated", {}, 0, 0}}));
}

// The folder of the issue: an ordinary case whose "unrelated" pedigree has
// no links at all, so the package refuses to draw it; a DVI case; a file
// that is no case; a case in a subfolder.
void WriteCaseFolder(const TestFolder& cases) {
  WritePaternityCase(cases);
  cases.Write(
      "Site B.kvr",
      DviCase(FamiliesSection({FamilyText(
          "Hansen",
          {{"Far", "Male", 1}, {"Mor", "Female", 1}, {"Barn", "Male", 0}},
          {{{"Far", "Barn"}, {"Mor", "Barn"}},
           {{"Far", "Barn"}, {"Mor", "Barn"}}})})));
  cases.Write("notes.txt", "Lab notes, not a case\n");
  cases.Write("Archive/Old 2015.kvr",
              OrdinaryCase(kTrio, {{1, 2}}, {{"H1", {{0, 2}}, 0, 0}}));
}

// From the folder to the pictures and the report, with a script made with
// and without the keep-going lines: the run draws with them either way.
TEST_F(DrawingRunTest, DrawsEveryPictureOfTheFolderAndReportsIt) {
  ScopedVariable library("R_LIBS", Library());
  for (const bool keepGoing : {false, true}) {
    SCOPED_TRACE(keepGoing ? "script with keep-going lines" : "plain script");
    TestFolder cases;
    WriteCaseFolder(cases);
    TestFolder output;
    const std::string script = (output.path() / "Rcommands.R").string();
    FakePlatform platform(script);
    BatchOptions options;
    options.keepGoing = keepGoing;
    const BatchResult batch = RunBatch(cases.str(), true, platform, options);
    ASSERT_EQ(batch.status, BatchStatus::kDone);

    ASSERT_EQ(testing::ListedPictures::PathsOf(batch).size(), 4u);
    const Recorded run = Draw(batch);

    EXPECT_EQ(run.result.status, DrawStatus::kDone) << run.result.message;
    EXPECT_EQ(run.result.message, "");
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(
        run.result.pictures,
        (std::vector<PictureOutcome>{
            Outcome("Paternity - H1- Per is the father.png", true),
            Outcome("Paternity - H2- Unrelated.png", true,
                    "Cannot plot a pedigree without any relations.", true),
            Outcome("Hansen.png", true), Outcome("Old 2015 - H1.png", true)}))
        << run.result.rOutput;
    EXPECT_EQ(run.progress, (std::vector<DrawProgress>{
                                {0, 4, "Paternity - H1- Per is the father.png"},
                                {1, 4, "Paternity - H1- Per is the father.png"},
                                {1, 4, "Paternity - H2- Unrelated.png"},
                                {2, 4, "Paternity - H2- Unrelated.png"},
                                {2, 4, "Hansen.png"},
                                {3, 4, "Hansen.png"},
                                {3, 4, "Old 2015 - H1.png"},
                                {4, 4, "Old 2015 - H1.png"}}));
    for (const char* picture :
         {"Pedigree plots/Paternity - H1- Per is the father.png",
          "Pedigree plots/Paternity - H2- Unrelated.png",
          "Site B - Pedigrees/Hansen.png",
          "Archive/Pedigree plots/Old 2015 - H1.png"}) {
      EXPECT_EQ(ReadText(cases.path() / picture).substr(0, 4), "\x89PNG")
          << picture;
    }
    EXPECT_NE(run.result.rOutput.find(
                  "Kestrova refused the pedigree of \"Paternity - H2- "
                  "Unrelated.png\": Cannot plot a pedigree without any "
                  "relations.\n"),
              std::string::npos)
        << run.result.rOutput;

    const std::string reportPath = (cases.path() / "report.html").string();
    std::string error;
    ASSERT_TRUE(WriteReport(reportPath, batch, &run.result, &error)) << error;
    const std::string report = ReadText(reportPath);
    for (const char* part : {
             "<tr><th>Files listed</th><td><a href=\"#contents\">4</a></td>"
             "</tr>\n"
             "<tr><th>Converted</th><td><a href=\"#show-converted\">3</a>"
             "</td></tr>\n"
             "<tr><th>Rejected</th><td><a href=\"#show-rejected\">1</a></td>"
             "</tr>\n"
             "<tr><th>Pictures drawn</th><td><a href=\"#show-drawn\">4</a>"
             "</td></tr>\n"
             "<tr><th>Pedigrees refused by the Kestrova package</th><td><a "
             "href=\"#show-refused\">1</a></td></tr>\n",
             "<h2>notes.txt</h2>\n<p class=\"status\">Rejected: header line "
             "is not a case-file header (line 1).</p>",
             "<h2>Paternity.kvr</h2>\n<p class=\"status\">Converted: ordinary "
             "case, 2 pedigrees.</p>",
             // Each thumbnail is the picture itself, carried in the
             // report; its link leads to the picture's file.
             "<a href=\"Pedigree%20plots/Paternity%20-%20H1-%20Per%20is%20"
             "the%20father.png\"><img src=\"data:image/png;base64,iVBORw0KGgo",
             "<a href=\"Pedigree%20plots/Paternity%20-%20H2-%20Unrelated."
             "png\"><img src=\"data:image/png;base64,iVBORw0KGgo",
             "<p class=\"refused\">The Kestrova package refused this "
             "pedigree: Cannot plot a pedigree without any relations. It was "
             "drawn instead as its persons, without links.</p>",
             "<h2>Site B.kvr</h2>\n<p class=\"status\">Converted: DVI case, 1 "
             "family.</p>",
             "<a href=\"Site%20B%20-%20Pedigrees/Hansen.png\"><img "
             "src=\"data:image/png;base64,",
             "<h2>Archive/Old 2015.kvr</h2>\n<p class=\"status\">Converted: "
             "ordinary case, 1 pedigree.</p>",
             "<a "
             "href=\"Archive/Pedigree%20plots/Old%202015%20-%20H1.png\"><img "
             "src=\"data:image/png;base64,",
         }) {
      EXPECT_NE(report.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(report.find("fileNames.txt"), std::string::npos);
  }
}

// Names that look like markup reach R and the picture files unchanged and
// show in the report as text only.
TEST_F(DrawingRunTest, HostileNamesAreDrawnAndShownAsText) {
  ScopedVariable library("R_LIBS", Library());
  TestFolder cases;
  cases.Write(
      "Case <b>1.kvr",
      OrdinaryCase({{"<b>Per</b>", true, 1},
                    {"Kari", false, 1},
                    {"\"><img src=x>", true, 1}},
                   {{1, 2}},
                   {{"H1: <script>alert(1)</script>", {{0, 2}}, 0, 0},
                    {"H2: \"><img src=x onerror=alert(2)>", {}, 0, 0}}));
  TestFolder output;
  const std::string script = (output.path() / "Rcommands.R").string();
  FakePlatform platform(script);
  const BatchResult batch = RunBatch(cases.str(), false, platform);

  const Recorded run = Draw(batch);

  EXPECT_EQ(run.result.status, DrawStatus::kDone) << run.result.rOutput;
  EXPECT_EQ(run.result.pictures,
            (std::vector<PictureOutcome>{
                Outcome("Case <b>1 - H1- <script>alert(1)<-script>.png", true),
                Outcome("Case <b>1 - H2- \"><img src=x onerror=alert(2)>.png",
                        true)}));
  EXPECT_TRUE(
      fs::exists(cases.path() / "Pedigree plots" /
                 "Case <b>1 - H2- \"><img src=x onerror=alert(2)>.png"));
  const std::string report =
      ReportHtml(batch, &run.result, (cases.path() / "report.html").string());
  EXPECT_EQ(report.find("<script"), std::string::npos);
  EXPECT_EQ(report.find("<img src=x"), std::string::npos);
  EXPECT_EQ(report.find("<b>"), std::string::npos);
  for (const char* text :
       {"<h2>Case &lt;b&gt;1.kvr</h2>",
        "alt=\"H1- &lt;script&gt;alert(1)&lt;/script&gt;\"",
        "<p class=\"name\">Case &lt;b&gt;1 - H2- &quot;&gt;&lt;img src=x "
        "onerror=alert(2)&gt;.png</p>",
        "<a href=\"Pedigree%20plots/Case%20%3Cb%3E1%20-%20H2-%20%22%3E%3Cimg"
        "%20src%3Dx%20onerror%3Dalert%282%29%3E.png\"><img src=\"data:image/"
        "png;base64,"}) {
    EXPECT_NE(report.find(text), std::string::npos) << text;
  }
}

// png() reads its file name as a format: a '%' in a case or pedigree name
// must still give a picture of exactly that name, reported under it.
TEST_F(DrawingRunTest, PercentSignsInNamesReachThePictureUnchanged) {
  ScopedVariable library("R_LIBS", Library());
  TestFolder cases;
  cases.Write("Rate 50%.kvr",
              OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}}, {},
                           {{"H1: 100% %d sure", {{0, 1}}, 0, 0}}));
  TestFolder output;
  const std::string script = (output.path() / "Rcommands.R").string();
  FakePlatform platform(script);
  const BatchResult batch = RunBatch(cases.str(), false, platform);

  const Recorded run = Draw(batch);

  EXPECT_EQ(run.result.status, DrawStatus::kDone) << run.result.rOutput;
  EXPECT_EQ(run.result.pictures,
            (std::vector<PictureOutcome>{
                Outcome("Rate 50% - H1- 100% %d sure.png", true)}));
  EXPECT_TRUE(fs::exists(cases.path() / "Pedigree plots" /
                         "Rate 50% - H1- 100% %d sure.png"));
}

// Without R nothing runs, and the message names what to install.
TEST_F(DrawingRunTest, MissingRIsReportedWithWhatToInstall) {
  TestFolder empty;
  const std::string install =
      "Install R (the r-base-core package on Debian and Ubuntu), then the "
      "Kestrova package in R (install.packages(\"Kestrova\")), and try "
      "again.";
  struct Case {
    std::string path;     // the PATH for the run
    std::string rscript;  // DrawOptions::rscript
    std::string message;
  };
  const std::string nowhere = (empty.path() / "Rscript").string();
  TestFolder plain;
  const std::string notExecutable =
      plain.Write("Rscript", "#!/bin/sh\n").string();
  for (const Case& c : std::vector<Case>{
           {empty.str(), "",
            "R was not found: no Rscript program on the PATH or where R "
            "installs it. " +
                install},
           // A path given that is wrong says what is wrong with it: R
           // may well be installed.
           {getenv("PATH"), nowhere,
            "The Rscript program \"" + nowhere +
                "\" cannot be run: it does not exist."},
           {getenv("PATH"), empty.str(),
            "The Rscript program \"" + empty.str() +
                "\" cannot be run: it is a folder, not a program."},
           {getenv("PATH"), notExecutable,
            "The Rscript program \"" + notExecutable +
                "\" cannot be run: it is not an executable program."}}) {
    ScopedVariable path("PATH", c.path);
    DrawOptions options;
    options.rscript = c.rscript;
    const Recorded run = Draw(
        (empty.path() / "script.R").string(),
        {(empty.path() / "a.png").string(), (empty.path() / "b.png").string(),
         (empty.path() / "c.png").string()},
        options);
    EXPECT_EQ(run.result.status, DrawStatus::kRMissing) << c.rscript;
    EXPECT_EQ(run.result.message, c.message);
    EXPECT_TRUE(run.result.pictures.empty());
    EXPECT_TRUE(run.progress.empty());
  }
}

// A script's own header would install a missing package; the run stops
// before the script's first statement instead. A package that is installed
// but does not load (one of its own dependencies missing) is told apart,
// with R's reason: installing it again would not help.
TEST_F(DrawingRunTest, MissingPackageStopsBeforeTheScript) {
  TestFolder folder;
  TestFolder emptyLibrary;
  // The stand-in package as installed, then made to need a package that no
  // library holds, as a package installed before its dependency was
  // removed does.
  TestFolder brokenLibrary;
  fs::copy(fs::path(Library()) / "Kestrova", brokenLibrary.path() / "Kestrova",
           fs::copy_options::recursive);
  const std::string info =
      (brokenLibrary.path() / "Kestrova" / "Meta" / "nsInfo.rds").string();
  ASSERT_EQ(std::system(("'" + FindRscript() + "' -e 'n <- readRDS(\"" + info +
                         "\"); n$imports <- c(n$imports, "
                         "list(\"quillfernabsent\")); saveRDS(n, \"" +
                         info + "\")'")
                            .c_str()),
            0);
  const fs::path marker = folder.path() / "ran.txt";
  const fs::path script = folder.Write(
      "Rcommands.R",
      "writeLines(\"ran\", \"" + marker.string() +
          "\")\n"
          "foo = library(Kestrova, logical.return=TRUE)\n"
          "if(!foo)\n"
          "{ install.packages(\"Kestrova\"); library(Kestrova); }\n");
  struct Case {
    std::string library;
    std::string start;  // of the message
    std::string end;
  };
  for (const Case& c : std::vector<Case>{
           {emptyLibrary.str(),
            "The Kestrova R package is not installed in the R at \"" +
                FindRscript() +
                "\". Install it in R with install.packages(\"Kestrova\") and "
                "try again.",
            ""},
           {brokenLibrary.str(),
            "The Kestrova R package is installed in the R at \"" +
                FindRscript() +
                "\" but cannot be loaded: there is no package called ",
            ". Install what R names, or reinstall the Kestrova package with "
            "what it needs, and try again."}}) {
    ScopedVariable library("R_LIBS", c.library);
    ScopedVariable site("R_LIBS_SITE", emptyLibrary.str());

    const Recorded run =
        Draw(script.string(), {(folder.path() / "a.png").string(),
                               (folder.path() / "b.png").string()});

    EXPECT_EQ(run.result.status, DrawStatus::kPackageMissing) << c.library;
    if (c.end.empty()) {
      EXPECT_EQ(run.result.message, c.start);
    } else {
      EXPECT_TRUE(run.result.message.starts_with(c.start))
          << run.result.message;
      EXPECT_TRUE(run.result.message.ends_with(c.end)) << run.result.message;
      EXPECT_NE(run.result.message.find("quillfernabsent"), std::string::npos)
          << run.result.message;
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(run.result.pictures.empty());
  }
}

// A failing statement is reported and the run goes on; names travel
// exactly, whatever bytes they hold; R that quits early is a failure.
TEST_F(DrawingRunTest, ErrorsAreReportedAndTheRunGoesOn) {
  ScopedVariable library("R_LIBS", Library());
  struct Case {
    std::string statements;
    DrawStatus status;
    std::string message;
    std::vector<PictureOutcome> pictures;
  };
  // Tab, quotes, "#", a backslash and a letter beyond ASCII (R's picture
  // device takes no line feed, and reads "%" as a number format).
  const std::string odd = "a\tb \\\"q\\\" #\\\\ \xc3\x86.png";
  const std::string oddAsGiven = "a\tb \"q\" #\\ \xc3\x86.png";
  for (const Case& c : std::vector<Case>{
           {"png(\"" + odd +
                "\"); plot(1)\ndev.off()\n"
                "stop(\"boom\")\n"
                "png(\"in.png\"); stop(\"inside\")\ndev.off()\n"
                "png(\"last.png\")\nplot(2)\ndev.off()\n",
            DrawStatus::kRFailed,
            "R reported an error in 2 statements of the command script, the "
            "first: boom",
            {Outcome(oddAsGiven, true),
             Outcome("in.png", false, "", false, "inside"),
             Outcome("last.png", true)}},
           {"png(\"first.png\")\nplot(1)\ndev.off()\nquit(status = 7)\n"
            "png(\"never.png\")\n",
            DrawStatus::kRFailed,
            "R stopped before the end of the command script (exit status 7).",
            {Outcome("first.png", true)}},
           {"png(\"first.png\"\n",
            DrawStatus::kRFailed,
            "R stopped before the end of the command script (exit status 4): "
            "@SCRIPT@:4:0: unexpected end of input.",
            {}},
       }) {
    TestFolder folder;
    const std::string message =
        c.message.substr(0, c.message.find("@SCRIPT@")) +
        (c.message.find("@SCRIPT@") == std::string::npos
             ? ""
             : (folder.path() / "script.R").string() +
                   c.message.substr(c.message.find("@SCRIPT@") + 8));
    const fs::path script = folder.Write(
        "script.R", "setwd(\"" + folder.str() + "\")\n" +
                        "foo = library(Kestrova)\n" + c.statements);
    // The pictures lie where the script draws them, in the folder it sets.
    std::vector<std::string> paths;
    for (const PictureOutcome& picture : c.pictures)
      paths.push_back((folder.path() / PathFromBytes(picture.file)).string());
    paths.resize(3, (folder.path() / "never.png").string());
    const Recorded run = Draw(script.string(), paths);
    EXPECT_EQ(run.result.status, c.status) << c.statements;
    EXPECT_EQ(run.result.message, message) << c.statements;
    EXPECT_EQ(run.result.pictures, c.pictures) << run.result.rOutput;
    for (const PictureOutcome& picture : c.pictures) {
      EXPECT_EQ(fs::exists(folder.path() / picture.file), picture.drawn)
          << picture.file;
    }
  }
}

// A picture that cannot be written is not drawn, whatever stands at its
// name, and its file error is reported as such, not as a refusal by the
// package, also for a pedigree the package refuses.
TEST_F(DrawingRunTest, APictureThatCannotBeWrittenIsAFileError) {
  ScopedVariable library("R_LIBS", Library());
  TestFolder cases;
  WritePaternityCase(cases);
  TestFolder output;
  const std::string script = (output.path() / "Rcommands.R").string();
  FakePlatform platform(script);
  const BatchResult batch = RunBatch(cases.str(), false, platform);
  const std::vector<std::string> names = {
      "Paternity - H1- Per is the father.png", "Paternity - H2- Unrelated.png"};
  for (const std::string& name : names)
    fs::create_directories(cases.path() / "Pedigree plots" / name);

  const Recorded run = Draw(batch);

  EXPECT_EQ(run.result.status, DrawStatus::kRFailed);
  ASSERT_EQ(run.result.pictures.size(), 2u) << run.result.rOutput;
  for (std::size_t i = 0; i < 2; ++i) {
    const PictureOutcome& picture = run.result.pictures[i];
    EXPECT_EQ(picture.file, names[i]);
    EXPECT_FALSE(picture.drawn) << picture.file;
    EXPECT_FALSE(picture.refused) << picture.file;
    EXPECT_EQ(picture.error, "could not open file '" + names[i] + "'");
  }
  const std::string report =
      ReportHtml(batch, &run.result, (output.path() / "report.html").string());
  EXPECT_EQ(report.find("<img"), std::string::npos);
  EXPECT_EQ(report.find("refused this pedigree"), std::string::npos);
}

// Cancelling mid-picture ends R and what R started, and says so.
TEST_F(DrawingRunTest, CancellingEndsRAndEverythingItStarted) {
  ScopedVariable library("R_LIBS", Library());
  TestFolder folder;
  const fs::path script = folder.Write(
      "script.R", "setwd(\"" + folder.str() +
                      "\")\n"
                      "writeLines(as.character(Sys.getpid()), \"r.pid\")\n"
                      "system(\"sleep 300 & echo $! > child.pid\")\n"
                      "png(\"first.png\")\nplot(1)\ndev.off()\n"
                      "png(\"slow.png\")\nSys.sleep(300)\ndev.off()\n");
  std::atomic<bool> cancel{false};
  std::vector<DrawProgress> progress;

  const DrawResult result = testing::DrawListed(
      script.string(),
      {(folder.path() / "first.png").string(),
       (folder.path() / "slow.png").string()},
      {},
      [&](const DrawProgress& p) {
        progress.push_back(p);
        if (p.current == "slow.png") cancel = true;
      },
      cancel);

  EXPECT_EQ(result.status, DrawStatus::kCancelled);
  EXPECT_EQ(result.message, "The drawing run was cancelled; R was ended.");
  EXPECT_EQ(result.pictures,
            (std::vector<PictureOutcome>{Outcome("first.png", true),
                                         Outcome("slow.png", false)}));
  EXPECT_EQ(progress,
            (std::vector<DrawProgress>{
                {0, 2, "first.png"}, {1, 2, "first.png"}, {1, 2, "slow.png"}}));
  for (const char* file : {"r.pid", "child.pid"}) {
    const std::string text = ReadText(folder.path() / file);
    ASSERT_FALSE(text.empty()) << file;
    const long pid = std::stol(text);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Gone(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Gone(pid)) << file << " " << pid;
  }
}

}  // namespace
}  // namespace quillfern
