// quillfern-cli --draw in real R, with the stand-in Kestrova package
// installed into a library of the build (QUILLFERN_R_LIBRARY).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/script_for_tests.h"
#include "batch/test_folder.h"
#include "cli/command_line.h"
#include "cli/run_cli_for_tests.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"
#include "driver/stand_in_r_for_tests.h"
#include "os/subprocess.h"
#include "rinstall/rscript_location.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::OrdinaryCase;
using testing::ScopedVariable;

using Outcome = testing::CliOutcome;
using testing::RunCli;

// One paternity case whose second pedigree has no links, which the
// package refuses to draw, and a file that is no case.
void WriteCases(const TestFolder& cases) {
  cases.Write(
      "Case B.kvr",
      OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {},
                   {{"H1: Per is the father", {{0, 2}, {1, 2}}, 0, 0},
                    {"H2: Unrelated", {}, 0, 0}}));
  cases.Write("notes.txt", "Lab notes, not a case\n");
}

class DrawCommandTest : public testing::StandInRTest {
 protected:
  void SetUp() override {
    StandInRTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteCases(cases_);
  }

  TestFolder cases_;
  TestFolder output_;
  ScopedVariable library_{"R_LIBS", Library()};
};

// Without a terminal: one line as each case starts, then the summary and
// the report beside the script.
TEST_F(DrawCommandTest, DrawsWithOneLinePerCaseAndWritesTheReport) {
  const std::string script = (output_.path() / "Rcommands.R").string();
  const std::string report = (output_.path() / "Rcommands.html").string();

  const Outcome outcome = RunCli({"--draw", "-o", script, cases_.str()});

  EXPECT_EQ(outcome.code, kExitDone);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.report,
            "1 of 2 files converted, command script written to \"" + script +
                "\"\n"
                "drawing 1/2: Case B.kvr (2 pictures)\n"
                "2 of 2 pictures drawn, 1 pedigree refused by the Kestrova "
                "package and drawn the keep-going way\n"
                "report written to \"" +
                report + "\"\n");
  EXPECT_TRUE(fs::exists(cases_.path() / "Pedigree plots" /
                         "Case B - H2- Unrelated.png"));
  const std::string html = ReadBytes(report);
  EXPECT_NE(html.find("<a href=\"../"), std::string::npos);
  EXPECT_NE(html.find("<img src=\"data:image/png;base64,"), std::string::npos);
  EXPECT_NE(html.find("Pedigree%20plots/Case%20B%20-%20H2-%20Unrelated.png"),
            std::string::npos);
  // The script left for the user goes on past the refusal too.
  EXPECT_TRUE(ReadBytes(script).ends_with(testing::KeepGoingEndText()));

  // Again, with nothing changed: nothing is drawn, and the summary says so
  // rather than counting the pictures as drawn.
  const Outcome again = RunCli({"--draw", "-o", script, cases_.str()});
  EXPECT_EQ(again.code, kExitDone);
  EXPECT_EQ(again.report,
            "1 of 2 files converted, command script written to \"" + script +
                "\"\n"
                "All 2 pictures are current; none needed drawing, 1 pedigree "
                "refused by the Kestrova package and drawn the keep-going "
                "way\n"
                "report written to \"" +
                report + "\"\n");
}

// The program itself, ended when it has not ended within "limit": its exit
// status and what it wrote on standard error; -1 when it had to be ended.
struct Ended {
  int code = -1;
  std::string err;
};
Ended RunProgramWithin(const std::vector<std::string>& arguments,
                       std::chrono::seconds limit) {
  Ended ended;
  Subprocess program;
  std::string out;
  if (!program.Start(QUILLFERN_CLI_PATH, arguments, &ended.err)) return ended;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (program.Running() && std::chrono::steady_clock::now() < deadline)
    program.Read(100, &out, &ended.err);
  if (program.Running()) {
    program.Kill();
    program.Wait();
    return ended;
  }
  while (program.Read(100, &out, &ended.err) &&
         std::chrono::steady_clock::now() < deadline + limit) {
  }
  ended.code = program.Wait();
  return ended;
}

// A FIFO where the run reads or writes a file, with or without anything
// that reads it, never holds the run: a FIFO at a picture's name fails
// that picture alone, one at the script's, the report's or the JSON's path
// fails that output, each at once. The FIFOs stay as they were.
TEST_F(DrawCommandTest, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
  using namespace std::chrono_literals;
  const std::string script = (output_.path() / "Rcommands.R").string();
  ASSERT_EQ(RunCli({"--draw", "-o", script, cases_.str()}).code, kExitDone);
  const fs::path picture =
      cases_.path() / "Pedigree plots" / "Case B - H1- Per is the father.png";
  const fs::path other =
      cases_.path() / "Pedigree plots" / "Case B - H2- Unrelated.png";
  ASSERT_TRUE(fs::remove(picture));
  ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
  const fs::path fifo = output_.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const Ended drawn =
      RunProgramWithin({"--draw", "--redraw", "-o", script, cases_.str()}, 60s);
  EXPECT_EQ(drawn.code, kExitRFailed) << drawn.err;
  EXPECT_NE(drawn.err.find("1 of 2 pictures drawn"), std::string::npos)
      << drawn.err;
  EXPECT_NE(drawn.err.find("is not a regular file"), std::string::npos)
      << drawn.err;
  EXPECT_TRUE(fs::is_fifo(picture));
  EXPECT_TRUE(fs::is_regular_file(other));

  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int code;
  } outputs[] = {
      {"the script", {"-o", fifo.string(), cases_.str()}, kExitRunFailed},
      {"the JSON",
       {"-o", script, "--json", fifo.string(), cases_.str()},
       kExitRunFailed},
      {"the report",
       {"-o", script, "--report", fifo.string(), cases_.str()},
       kExitRunFailed},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.what);
    const Ended ended = RunProgramWithin(o.arguments, 60s);
    EXPECT_EQ(ended.code, o.code) << ended.err;
    EXPECT_NE(ended.err.find("it is not a regular file"), std::string::npos)
        << ended.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}

// On a terminal: one status line, rewritten in place, cleared of what a
// longer line before it left.
TEST_F(DrawCommandTest, OnATerminalOneStatusLineIsRewritten) {
  const std::string script = (output_.path() / "Rcommands.R").string();
  const std::string report = (output_.path() / "run report.html").string();

  const Outcome outcome =
      RunCli({"--draw", "--report", report, "-o", script, cases_.str()}, true);

  EXPECT_EQ(outcome.code, kExitDone);
  EXPECT_EQ(outcome.report,
            "1 of 2 files converted, command script written to \"" + script +
                "\"\n"
                "\rdrawing 1/2: \"Case B - H1- Per is the father\""
                "\rdrawing 2/2: \"Case B - H2- Unrelated\"        \n"
                "2 of 2 pictures drawn, 1 pedigree refused by the Kestrova "
                "package and drawn the keep-going way\n"
                "report written to \"" +
                report + "\"\n");
  EXPECT_TRUE(fs::exists(report));
}

// --quiet: no progress, on a terminal or not, and no line per picture;
// the summary, the warnings and where the report went remain.
TEST_F(DrawCommandTest, QuietLeavesOnlyTheSummary) {
  const std::string script = (output_.path() / "Rcommands.R").string();
  const std::string report = (output_.path() / "Rcommands.html").string();
  for (const bool terminal : {false, true}) {
    const Outcome outcome =
        RunCli({"--draw", "--quiet", "--redraw", "-o", script, cases_.str()},
               terminal);
    EXPECT_EQ(outcome.code, kExitDone);
    EXPECT_EQ(outcome.report,
              "1 of 2 files converted, command script written to \"" + script +
                  "\"\n"
                  "2 of 2 pictures drawn, 1 pedigree refused by the Kestrova "
                  "package and drawn the keep-going way\n"
                  "report written to \"" +
                  report + "\"\n")
        << terminal;
  }
  const Outcome both =
      RunCli({"--draw", "--quiet", "--verbose", "-o", script, cases_.str()});
  EXPECT_EQ(both.code, kExitUsage) << both.report;
}

// With no --output the script and the report go where the lab keeps the
// case, beside its pictures, never to a temporary folder; the last line
// says where the report is.
TEST_F(DrawCommandTest, ScriptAndReportGoToTheCaseFolderWithoutOutput) {
  const Outcome outcome = RunCli({"--draw", cases_.str()});

  EXPECT_EQ(outcome.code, kExitDone) << outcome.report;
  const fs::path script = cases_.path() / "Rcommands.R";
  const fs::path report = cases_.path() / "Rcommands.html";
  EXPECT_NE(outcome.report.find("command script written to \"" +
                                script.string() + "\"\n"),
            std::string::npos)
      << outcome.report;
  EXPECT_TRUE(outcome.report.ends_with("report written to \"" +
                                       report.string() + "\"\n"))
      << outcome.report;
  EXPECT_TRUE(fs::exists(script));
  EXPECT_TRUE(fs::exists(report));
  // Run again, the script and report of the last run are replaced, not
  // taken for cases.
  const Outcome again = RunCli({"--draw", cases_.str()});
  EXPECT_EQ(again.code, kExitDone) << again.report;
  EXPECT_NE(again.report.find("1 of 2 files converted"), std::string::npos)
      << again.report;
}

// Missing R and a missing package: the message names what to install, and
// the exit status is 3; R that fails gives 4. The report is written all
// the same.
TEST_F(DrawCommandTest, MissingPiecesAndFailuresHaveTheirExitStatus) {
  TestFolder empty;
  const fs::path failing = output_.Write(
      "failing-Rscript", "#!/bin/sh\necho 'partial output' >&2\nexit 9\n");
  fs::permissions(failing, fs::perms::owner_all);
  const std::string install =
      "Install R (the r-base-core package on Debian and Ubuntu), then the "
      "Kestrova package in R (install.packages(\"Kestrova\")), and try "
      "again.";
  struct Case {
    std::string path;  // PATH
    std::string rLibs;
    std::vector<std::string> options;
    int code;
    std::string message;
    std::string inReport;
  };
  for (const Case& c : std::vector<Case>{
           {empty.str(),
            QUILLFERN_R_LIBRARY,
            {},
            kExitRMissing,
            "quillfern-cli: R was not found: no Rscript program on the PATH "
            "or where R installs it. " +
                install + "\n",
            "R was not found"},
           {getenv("PATH"),
            empty.str(),
            {},
            kExitRMissing,
            "quillfern-cli: The Kestrova R package is not installed in the R "
            "at \"" +
                FindRscript() +
                "\". Install it in R with install.packages(\"Kestrova\") and "
                "try again.\n",
            "The Kestrova R package is not installed"},
           {getenv("PATH"),
            QUILLFERN_R_LIBRARY,
            {"--rscript", failing.string()},
            kExitRFailed,
            "0 of 2 pictures drawn\n"
            "quillfern-cli: R stopped before the end of the command script "
            "(exit status 9).\n",
            "partial output"}}) {
    ScopedVariable path("PATH", c.path);
    ScopedVariable library("R_LIBS", c.rLibs);
    ScopedVariable site("R_LIBS_SITE", empty.str());
    const std::string script = (output_.path() / "Rcommands.R").string();
    const std::string report = (output_.path() / "Rcommands.html").string();
    std::vector<std::string> arguments = {"--draw", "-o", script};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(cases_.str());

    const Outcome outcome = RunCli(arguments);

    EXPECT_EQ(outcome.code, c.code) << outcome.report;
    EXPECT_EQ(outcome.report,
              "1 of 2 files converted, command script written to \"" + script +
                  "\"\n" + c.message + "report written to \"" + report +
                  "\"\n");
    EXPECT_NE(ReadBytes(report).find(c.inReport), std::string::npos);
  }
}

// A case that ends its R process fails alone, even with one process at a
// time: a fresh R draws the cases after it, the failure names the case,
// and the exit status is R's failure's.
TEST_F(DrawCommandTest, ACaseThatEndsRFailsAloneAndAFreshRDrawsTheRest) {
  TestFolder cases;
  for (const char* name : {"A.kvr", "B.kvr", "C.kvr"})
    cases.Write(name, OrdinaryCase({{"Per", true, 1}, {"Ola", true, 1}}, {},
                                   {{"H1", {{0, 1}}, 0, 0}}));
  // Every R ends at its second picture: the first in B's, the fresh one
  // never, since it draws only C.
  ScopedVariable quit("KESTROVA_TEST_QUIT_AT", "2");
  const std::string script = (output_.path() / "Rcommands.R").string();
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const Outcome outcome = RunCli(
        {"--draw", "--redraw", "--jobs", jobs, "-o", script, cases.str()});
    EXPECT_EQ(outcome.code, kExitRFailed) << outcome.report;
    EXPECT_NE(outcome.report.find("2 of 3 pictures drawn\n"
                                  "quillfern-cli: R ended while it drew "
                                  "\"B.kvr\" (exit status 1).\n"),
              std::string::npos)
        << outcome.report;
    for (const char* picture : {"A - H1.png", "C - H1.png"})
      EXPECT_TRUE(fs::exists(cases.path() / "Pedigree plots" / picture))
          << picture;
  }
}

// --report alone: the script goes where it is asked, and the report lists
// the pictures it will draw.
TEST_F(DrawCommandTest, ReportWithoutDrawing) {
  const std::string report = (output_.path() / "plan.html").string();

  const Outcome outcome = RunCli({"--report", report, cases_.str()});

  EXPECT_EQ(outcome.code, kExitDone);
  EXPECT_TRUE(outcome.out.starts_with("# -----"));
  EXPECT_EQ(outcome.out.find("keepGoing"), std::string::npos);
  EXPECT_NE(
      ReadBytes(report).find("<ul class=\"planned\">\n"
                             "<li>Case B - H1- Per is the father.png</li>\n"
                             "<li>Case B - H2- Unrelated.png</li>\n"),
      std::string::npos);
  EXPECT_FALSE(fs::exists(cases_.path() / "Pedigree plots"));
}

// A name may hold any control character (a carriage return in a pedigree
// name, a case file named with one): each picture is written under the
// name the run expects, so every picture counts as drawn, the folder holds
// no stray file, and the next run finds them all current.
TEST_F(DrawCommandTest, NamesWithControlCharactersGiveThePicturesExpected) {
  TestFolder cases;
  std::vector<char> controls;
  for (int c = 1; c < 0x20; ++c)
    if (c != '\n') controls.push_back(static_cast<char>(c));
  controls.push_back('\x7f');
  std::vector<testing::TestPedigree> pedigrees;
  for (const char c : controls) {
    pedigrees.push_back({"H" + std::to_string(static_cast<int>(c)) + " a" +
                             std::string(1, c) + "b",
                         {{0, 2}, {1, 2}},
                         0,
                         0});
  }
  const std::string text = OrdinaryCase(
      {{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {}, pedigrees);
  cases.Write("Case B.kvr", text);
  std::size_t expected = pedigrees.size();
#ifndef _WIN32  // only POSIX file names may hold them
  for (const char c : {'\r', '\t', '\x1b'}) {
    cases.Write(
        "Case " + std::string(1, c) + std::to_string(static_cast<int>(c)) +
            ".kvr",
        OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}},
                     {}, {{"H1", {{0, 2}, {1, 2}}, 0, 0}}));
    ++expected;
  }
#endif
  const std::string script = (output_.path() / "Rcommands.R").string();
  const std::string count = std::to_string(expected);

  const Outcome outcome = RunCli({"--draw", "-o", script, cases.str()});

  EXPECT_EQ(outcome.code, kExitDone) << outcome.report;
  EXPECT_NE(
      outcome.report.find("\n" + count + " of " + count + " pictures drawn\n"),
      std::string::npos)
      << outcome.report;
  std::size_t files = 0;
  for (const auto& entry :
       fs::directory_iterator(cases.path() / "Pedigree plots")) {
    ++files;
    for (const char c : entry.path().filename().string()) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
          << "a control character in " << entry.path();
    }
  }
  EXPECT_EQ(files, expected);

  const Outcome again = RunCli({"--draw", "-o", script, cases.str()});
  EXPECT_EQ(again.code, kExitDone) << again.report;
  EXPECT_NE(again.report.find("All " + count +
                              " pictures are current; none needed drawing"),
            std::string::npos)
      << again.report;
}

}  // namespace
}  // namespace quillfern

namespace quillfern {
namespace {

// A DVI case whose missing person is a father, beside a person with no
// links, and a family whose second pedigree names no missing person (the
// one the script appends is no part of the family, and is not drawn): the
// summary counts the pictures with persons drawn apart, --verbose names
// them, the missing person not drawn and the placeholders, and the report
// says the same under each picture.
TEST_F(DrawCommandTest, NamesThePersonsDrawnApartAndThePlaceholders) {
  using testing_files::FamilyText;
  cases_.Write(
      "Site.kvr",
      testing_files::DviCase(testing_files::FamiliesSection(
          {FamilyText(
               "Moe",
               {{"Daughter", "Female", 1},
                {"Spouse", "Female", 0},
                {"Other", "Female", 1}},
               {{}, {{"Missing person", "Daughter"}, {"Spouse", "Daughter"}}}),
           FamilyText("Berg", {{"Ola", "Male", 0}, {"Per", "Male", 1}},
                      {{}, {{"Ola", "Per"}}})})));
  const std::string script = (output_.path() / "Rcommands.R").string();
  const Outcome outcome =
      RunCli({"--draw", "--verbose", "-o", script, cases_.str()});
  EXPECT_EQ(outcome.code, kExitDone) << outcome.report;
  for (const char* part :
       {"4 of 4 pictures drawn, 1 pedigree refused by the Kestrova package "
        "and drawn the keep-going way\n"
        "1 picture with persons drawn apart (no parent or child in the "
        "pedigree)\n"
        "  Moe.png: drawn apart: Other\n"
        "  Berg.png: missing person not drawn: the family's second pedigree "
        "names no missing person; added by the package: added 1 "
        "(placeholder mother of Per)\n"}) {
    EXPECT_NE(outcome.report.find(part), std::string::npos) << part << "\nin\n"
                                                            << outcome.report;
  }
  const std::string html =
      ReadBytes((output_.path() / "Rcommands.html").string());
  for (const char* part :
       {"<p class=\"name\">Moe.png</p>\n"
        "<p class=\"print-only of-case\">Site.kvr</p>\n<p "
        "class=\"apart\">Drawn "
        "apart: Other (no parent or child in this pedigree)</p>\n</li>",
        "<p class=\"name\">Berg.png</p>\n"
        "<p class=\"print-only of-case\">Site.kvr</p>\n<p "
        "class=\"apart\">Missing person not drawn: the family's second "
        "pedigree names no missing person</p>\n"
        "<p class=\"added\">Added by the package: added 1 (placeholder "
        "mother of Per)</p>\n</li>"}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace quillfern

namespace quillfern {
namespace {

// The PNG's pixels per metre (its pHYs), as a resolution in dots per inch;
// 0 when it has none.
int PngDpi(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const std::size_t phys = bytes.find("pHYs");
  if (phys == std::string::npos || phys + 8 > bytes.size()) return 0;
  std::uint32_t perMetre = 0;
  for (std::size_t i = phys + 4; i < phys + 8; ++i)
    perMetre = perMetre << 8 | static_cast<unsigned char>(bytes[i]);
  return static_cast<int>(std::lround(perMetre * 0.0254));
}

// The JSON's entry for each picture tells what its drawing found, the same
// on the run that drew it and on the next, which finds it current: a print
// picture too large for 300 dpi gives the resolution it was drawn at, and
// a picture whose labels the check found cut or overlapping names them.
TEST_F(DrawCommandTest, TheJsonTellsWhatTheDrawingFoundOnTheNextRunToo) {
  // Thirty children with names of a real lab's length on one row: fitted,
  // too many pixels for 300 dpi.
  std::vector<testing::TestPerson> persons = {
      {"Father of the family, lab number 2026-0001", true, 1},
      {"Mother of the family, lab number 2026-0002", false, 1}};
  std::vector<std::pair<int, int>> links;
  for (int k = 0; k < 30; ++k) {
    persons.push_back({"LAB-2026-00" + std::to_string(k + 10) +
                           " [half-sister of the missing]",
                       k % 2 == 1, 1});
    links.push_back({0, k + 2});
    links.push_back({1, k + 2});
  }
  TestFolder cases;
  cases.Write("Large.kvr", OrdinaryCase(persons, links, {{"Siblings", {}}}));
  const fs::path picture =
      cases.path() / "Pedigree plots" / "Large - Siblings.png";
  const struct {
    const char* what;
    std::vector<std::string> options;
  } choices[] = {
      {"print", {"--picture", "print"}},
      {"at the script's size", {"--size", "script"}},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.what);
    const std::string json = (output_.path() / "run.json").string();
    std::vector<std::string> arguments = {
        "--draw", "-o", (output_.path() / "Rcommands.R").string(), "--json",
        json};
    arguments.insert(arguments.end(), choice.options.begin(),
                     choice.options.end());
    arguments.push_back(cases.str());
    std::vector<nlohmann::json> entries;
    for (const char* status : {"drawn", "unchanged"}) {
      const Outcome outcome = RunCli(arguments);
      ASSERT_EQ(outcome.code, kExitDone) << outcome.report;
      std::ifstream in(json, std::ios::binary);
      nlohmann::json run = nlohmann::json::parse(in, nullptr, false);
      ASSERT_FALSE(run.is_discarded());
      nlohmann::json entry;
      for (const auto& file : run["files"]) {
        if (file["path"] == "Large.kvr") entry = file["pictures"].at(0);
      }
      ASSERT_TRUE(entry.is_object()) << run.dump(1);
      EXPECT_EQ(entry["status"], status) << entry.dump(1);
      entry.erase("status");
      entries.push_back(entry);
    }
    EXPECT_EQ(entries[1], entries[0]);
    const nlohmann::json& entry = entries[0];
    if (choice.options[1] == "print") {
      ASSERT_TRUE(entry.contains("dpi")) << entry.dump(1);
      EXPECT_LT(entry["dpi"].get<int>(), 300) << entry.dump(1);
      EXPECT_EQ(entry["dpi"].get<int>(), PngDpi(picture)) << entry.dump(1);
      EXPECT_EQ(entry["labels"]["cut"], 0) << entry.dump(1);
    } else {
      EXPECT_FALSE(entry.contains("dpi")) << entry.dump(1);
      const nlohmann::json& labels = entry["labels"];
      EXPECT_GT(labels["cut"].get<int>() + labels["overlapping"].get<int>(), 0)
          << entry.dump(1);
      EXPECT_FALSE(labels["names"].empty()) << entry.dump(1);
    }
  }
}

}  // namespace
}  // namespace quillfern

namespace quillfern {
namespace {

// With --picture svg a picture is current only with the whole SVG it was
// drawn with: one removed, emptied, cut short or replaced by another
// picture's is drawn again, and the report links the SVG drawn.
TEST_F(DrawCommandTest, AVectorPictureIsCurrentOnlyWithItsOwnWholeSvg) {
  const std::string script = (output_.path() / "Rcommands.R").string();
  const std::vector<std::string> arguments = {
      "--draw", "--picture", "svg", "-o", script, cases_.str()};
  const fs::path folder = cases_.path() / "Pedigree plots";
  const fs::path svg = folder / "Case B - H1- Per is the father.svg";
  const fs::path other = folder / "Case B - H2- Unrelated.svg";
  const auto read = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  const Outcome first = RunCli(arguments);
  ASSERT_EQ(first.code, kExitDone) << first.report;
  const struct {
    const char* what;
    std::function<void()> change;
    bool current;
  } steps[] = {
      {"nothing changed", [] {}, true},
      {"its SVG removed", [&] { fs::remove(svg); }, false},
      {"its SVG emptied", [&] { fs::resize_file(svg, 0); }, false},
      {"its SVG cut short",
       [&] { fs::resize_file(svg, fs::file_size(svg) - 10); }, false},
      {"its SVG replaced by the other picture's",
       [&] { fs::copy_file(other, svg, fs::copy_options::overwrite_existing); },
       false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const Outcome run = RunCli(arguments);
    EXPECT_EQ(run.code, kExitDone) << run.report;
    EXPECT_EQ(
        run.report.find("All 2 pictures are current") != std::string::npos,
        step.current)
        << run.report;
    const std::string bytes = read(svg);
    EXPECT_NE(bytes.rfind("</svg>"), std::string::npos);
    EXPECT_NE(bytes, read(other));
    EXPECT_NE(read(output_.path() / "Rcommands.html")
                  .find("Case%20B%20-%20H1-%20Per%20is%20the%20father.svg\">"
                        "Vector (SVG)</a>"),
              std::string::npos);
  }
}

// Labels are checked for overlaps pair by pair where a picture has a few
// hundred and from left to right where it has more; both find them.
TEST_F(DrawCommandTest, OverlappingLabelsAreFoundAmongFewAndAmongMany) {
  for (const int children : {40, 300}) {
    SCOPED_TRACE(children);
    std::vector<testing::TestPerson> persons = {{"Father", true, 1},
                                                {"Mother", false, 1}};
    std::vector<std::pair<int, int>> links;
    for (int k = 0; k < children; ++k) {
      persons.push_back(
          {"Child number " + std::to_string(k + 1), k % 2 == 1, 1});
      links.push_back({0, k + 2});
      links.push_back({1, k + 2});
    }
    TestFolder cases;
    cases.Write("Row.kvr", OrdinaryCase(persons, links, {{"Siblings", {}}}));
    const std::string json = (output_.path() / "run.json").string();
    const Outcome outcome =
        RunCli({"--draw", "--size", "script", "-o",
                (output_.path() / "Rcommands.R").string(), "--json", json,
                cases.str()});
    ASSERT_EQ(outcome.code, kExitDone) << outcome.report;
    std::ifstream in(json, std::ios::binary);
    nlohmann::json run = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(run.is_discarded());
    const nlohmann::json& labels =
        run["files"].at(0)["pictures"].at(0)["labels"];
    EXPECT_GT(labels["overlapping"].get<int>(), children / 2)
        << labels.dump(1);
    EXPECT_NE(labels["names"].dump().find("Child number"), std::string::npos)
        << labels.dump(1);
  }
}

}  // namespace
}  // namespace quillfern
