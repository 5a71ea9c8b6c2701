#include "cli/command_line.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "batch/script_for_tests.h"
#include "batch/test_folder.h"
#include "convert/case_file.h"
#include "convert/dvi_test_files.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::kScriptHeader;
using testing::OrdinaryCase;
using testing::PaternityCase;
using testing::PaternitySection;
using testing::WithCrLf;
using testing_files::DviCase;
using testing_files::FamiliesSection;
using testing_files::FamilyText;

// The lines that start a case's section in the script.
std::string Preamble(const std::string& progress, const std::string& folder,
                     const std::string& pictureFolder = "Pedigree plots") {
  // Script lines end in CRLF, and the section starts with an empty line. "progress" is the
  // position and total in words, such as "1 out of 2"; "folder" must already be absolute and use
  // forward slashes, since it is compared as it stands.
  return "\r\n# " + progress +
         " files processed\r\n"
         "mainDir <- \"" +
         folder +
         "\"\r\n"
         "subDir <- \"" +
         pictureFolder +
         "\"\r\n"
         "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
         "setwd(file.path(mainDir, subDir))\r\n";
}

// All that one run leaves behind, copied out of the streams so that it outlives them.
struct Outcome {
  int code;
  std::string out;
  std::string report;
};

Outcome RunCli(const std::vector<std::string>& arguments) {
  // The program name takes argv[0], as in a real start, so the arguments under test begin at index
  // 1.
  std::vector<const char*> argv = {"quillfern-cli"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  // Separate streams, so that a test can tell script text from messages. The terminal parameters
  // keep their defaults, which gives the report its plain line-by-line form.
  std::ostringstream out;
  std::ostringstream report;
  const int code =
      RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, report);
  return {code, out.str(), report.str()};
}

// Takes calls with a braced list, including the empty one in RunCli({}), which match an
// initializer_list better than a vector. The explicit vector in the call selects the overload
// above; passing the list on as it is would recurse.
Outcome RunCli(std::initializer_list<std::string> arguments) {
  return RunCli(std::vector<std::string>(arguments));
}

// "options", then "folder".
Outcome RunCli(std::vector<std::string> options, const std::string& folder) {
  // "options" is a copy, so the tables that tests loop over keep their rows unchanged.
  options.push_back(folder);
  return RunCli(options);
}

// The help's words with every run of blanks and line ends as one blank.
std::string Words(const std::string& text) {
  std::string words;
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  return words;
}

TEST(CommandLineTest, VersionAndHelp) {
  for (const char* flag : {"--version", "-V"}) {
    const Outcome version = RunCli({flag});
    EXPECT_EQ(version.code, kExitDone);
    EXPECT_EQ(version.out, "quillfern-cli " QUILLFERN_VERSION "\n");
  }

  const Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.code, kExitDone);
  for (const char* part :
       {"FOLDER", "--recursive", "--output", "--verbose", "--quiet",
        "--keep-going", "--case-encoding", "-V,--version", "--draw", "--report",
        "--rscript", "--max-case-output", "--jobs",
        "3 when R or the Kestrova R package is not installed",
        "4 when R failed"}) {
    EXPECT_NE(Words(help.out).find(part), std::string::npos) << part;
  }

  // Broken at blanks to the terminal's width (80 columns where it is not
  // known), every word kept, an option's description lined up below it.
  for (const int columns : {0, 60, 100}) {
    const char* argv[] = {"quillfern-cli", "--help"};
    std::ostringstream out;
    std::ostringstream report;
    EXPECT_EQ(RunCommandLine(2, argv, out, report, true, columns), kExitDone);
    const std::size_t width = columns == 0 ? 80 : columns;
    std::istringstream lines(out.str());
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_LE(line.size(), width) << line;
    EXPECT_GT(count, 30u);
    EXPECT_EQ(Words(out.str()), Words(help.out));
    EXPECT_NE(out.str().find("\n  -o,--output FILE            Write the "),
              std::string::npos)
        << out.str();
  }
}

TEST(CommandLineTest, BadArgumentsAreUsageErrors) {
  TestFolder folder;
  // The whole list is built first, so every run has finished before the first check. In the last
  // row --picture takes the folder as its value.
  for (const Outcome& outcome :
       {RunCli({}), RunCli({""}), RunCli({"--frobnicate", folder.str()}),
        RunCli({folder.str(), folder.str()}), RunCli({"--output"}),
        RunCli({"--max-case-output", "0", folder.str()}),
        RunCli({"--max-case-output", "-1", folder.str()}),
        RunCli({"--max-case-output", "many", folder.str()}),
        RunCli({"--jobs", "0", folder.str()}),
        RunCli({"--jobs", "two", folder.str()}),
        RunCli({"--case-encoding", "no-such-encoding", folder.str()}),
        RunCli({"--case-encoding", "", folder.str()}),
        RunCli({"--draw", "--picture", "pdf", folder.str()}),
        RunCli({"--draw", "--picture", "Print", folder.str()}),
        RunCli({"--draw", "--size", "huge", folder.str()}),
        RunCli({"--draw", "--picture", folder.str()})}) {
    EXPECT_EQ(outcome.code, kExitUsage) << outcome.report;
    EXPECT_FALSE(outcome.report.empty());
    // Complaints go to the report only; a user who redirects standard output to a script file gets
    // no message text in it.
    EXPECT_TRUE(outcome.out.empty());
  }
}

#ifndef _WIN32  // paths joined with "/"
// A DVI case with one reference family per name.
std::string DviCaseOf(const std::vector<std::string>& families) {
  // Each family has one typed person and two pedigrees: the first without links, the second with
  // Parent as the parent of the missing person.
  std::vector<std::string> blocks;
  for (const std::string& family : families)
    blocks.push_back(FamilyText(family, {{"Parent", "Female", 0}},
                                {{}, {{"Parent", "Missing person"}}}));
  return DviCase(FamiliesSection(blocks));
}

TEST(CommandLineTest, VerboseReportAndSummary) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case B.kvr", PaternityCase());
  cases.Write("bad.kvr", "short\n");
  cases.Write("One.kvr", OrdinaryCase({{"A", true}}, {}, {{"H1", {}}}));
  cases.Write("Site D.kvr", DviCaseOf({"Dahl"}));
  cases.Write("Sites E.kvr", DviCaseOf({"Eng", "Foss"}));
  cases.Write("Archive/old.txt", PaternityCase());
  const std::string script = (output.path() / "Rcommands.R").string();
  const std::string root = cases.str();

  // The folder is made absolute and normal before the run. The count is
  // of the user's files, as the summary's: the listing's own entry, which
  // keeps its place in the script's numbering, is not one.
  const Outcome outcome = RunCli(
      {"--recursive", "--verbose", "--output", script, root + "/./Archive/.."});

  EXPECT_EQ(outcome.code, kExitDone);
  EXPECT_TRUE(outcome.out.empty());
  EXPECT_EQ(outcome.report,
            "[1/6] " + root +
                "/bad.kvr: rejected, header line shorter than "
                "9 characters (line 1)\n"
                "[2/6] " +
                root +
                "/Case B.kvr: converted, ordinary case, 2 pedigrees\n"
                "[3/6] " +
                root +
                "/One.kvr: converted, ordinary case, 1 pedigree\n"
                "[4/6] " +
                root +
                "/Site D.kvr: converted, DVI case, 1 family\n"
                "[5/6] " +
                root +
                "/Sites E.kvr: converted, DVI case, 2 families\n"
                "[6/6] " +
                root +
                "/Archive/old.txt: converted, ordinary case, 2 pedigrees\n"
                "5 of 6 files converted, command script written to \"" +
                script + "\"\n");
  const std::string text = ReadBytes(script);
  EXPECT_NE(text.find("mainDir <- \"" + root + "\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("mainDir <- \"" + root + "/Archive\"\r\n"),
            std::string::npos);
}

TEST(CommandLineTest, UnreadableSubfolderIsNamedInAWarning) {
  // Root passes permission checks, so the locked folder would be read and no warning would appear.
  if (geteuid() == 0) GTEST_SKIP() << "every folder is readable for root";
  TestFolder cases;
  cases.Write("Case B.kvr", PaternityCase());
  cases.Write("locked/c.kvr", PaternityCase());
  fs::permissions(cases.path() / "locked", fs::perms::none);

  const Outcome outcome = RunCli({"--recursive", cases.str()});
  // Restored before the checks, because the folder's contents cannot be listed or removed while it
  // is locked.
  fs::permissions(cases.path() / "locked", fs::perms::owner_all);

  EXPECT_EQ(outcome.code, kExitDone);
  // The file in the locked folder is in neither number of the summary, and the run still counts as
  // done.
  EXPECT_EQ(outcome.report,
            "quillfern-cli: warning: the folder \"" + cases.str() +
                "/locked\" could not be read; its case files are left out\n"
                "1 of 1 files converted, command script written to standard "
                "output\n");
}
#endif

// 1,000 persons in 60 pedigrees: about 1.1 MiB of statements.
std::string LargeCase() {
  std::string text = "#Output from the kinship program\nCase C\n2.5\n1000\n";
  for (int i = 0; i < 1000; ++i) text += "\"P\"\n-\n0\nBlood\n#TRUE#\n0\n";
  text += "-\n-\n-\n0\n60\n";
  for (int k = 0; k < 60; ++k) text += "-\n\"H\"\n0\n0\n0\n";
  return text;
}

TEST(CommandLineTest, MaxCaseOutputRejectsALargerCase) {
  TestFolder cases;
  cases.Write("large.kvr", LargeCase());

  const Outcome limited =
      RunCli({"--verbose", "--max-case-output", "1", cases.str()});
  // Its only case rejected, the run converted nothing.
  EXPECT_EQ(limited.code, kExitNoneConverted);
  // The 55th pedigree, ending on line 6284, passes 1 MiB.
  EXPECT_EQ(limited.report,
            "[1/1] large.kvr: rejected, its statements would exceed the size "
            "allowed for one case (line 6284)\n"
            "0 of 1 files converted, command script written to standard "
            "output\n"
            "quillfern-cli: The one case file could not be converted\n");
  EXPECT_EQ(limited.out.find("1 out of 2"), std::string::npos);

  const Outcome roomy =
      RunCli({"--verbose", "--max-case-output", "2", cases.str()});
  EXPECT_NE(roomy.report.find(
                "[1/1] large.kvr: converted, ordinary case, 60 pedigrees\n"),
            std::string::npos)
      << roomy.report;
  EXPECT_NE(roomy.out.find("affected60 <- c("), std::string::npos);
}

// The limit counts bytes of statements: a case whose statements come to
// exactly 1 MiB converts under "--max-case-output 1", one byte more not.
TEST(CommandLineTest, MaxCaseOutputHoldsToTheByte) {
  const auto caseNamed = [](std::size_t length) {
    return OrdinaryCase({{std::string(length, 'N'), true}}, {}, {{"H1", {}}});
  };
  const auto statementsSize = [&caseNamed](std::size_t length) {
    CaseContent content;
    EXPECT_TRUE(ReadCaseText(caseNamed(length), kMaxStatementsSize, &content));
    return content.statementsSize();
  };
  constexpr std::size_t kMib = std::size_t{1} << 20;
  const std::size_t atLimit = 1 + kMib - statementsSize(1);
  ASSERT_EQ(statementsSize(atLimit), kMib);
  for (std::size_t length : {atLimit, atLimit + 1}) {
    TestFolder cases;
    cases.Write("large.kvr", caseNamed(length));
    const Outcome outcome = RunCli({"--max-case-output", "1", cases.str()});
    EXPECT_EQ(outcome.code,
              length == atLimit ? kExitDone : kExitNoneConverted);
    EXPECT_TRUE(outcome.report.starts_with(
        std::string(length == atLimit ? "1" : "0") +
        " of 1 files converted, command script written to standard "
        "output\n"))
        << outcome.report;
  }
}

// The bounds of the numeric options, each taken at the bound and refused
// one past it.
TEST(CommandLineTest, NumericOptionsAtTheirBounds) {
  TestFolder cases;
  // The largest number of MiB whose byte count still fits in size_t. With 64 bits that is 2^44 -
  // 1; one more, times 2^20, is 2^64 and would wrap to 0.
  const std::string largestMib =
      std::to_string(std::numeric_limits<std::size_t>::max() >> 20);
  const std::string pastLargestMib =
      std::to_string((std::numeric_limits<std::size_t>::max() >> 20) + 1);
  struct Case {
    std::vector<std::string> options;
    int code;
  };
  // The folder is empty: a run that is accepted has nothing to convert.
  const Case table[] = {
      {{"--max-case-output", "1"}, kExitNothingToConvert},
      {{"--max-case-output", "0"}, kExitUsage},
      {{"--max-case-output", largestMib}, kExitNothingToConvert},
      {{"--max-case-output", pastLargestMib}, kExitUsage},
      {{"--jobs", "1"}, kExitNothingToConvert},
      {{"--jobs", "0"}, kExitUsage},
      {{"--jobs", "1024"}, kExitNothingToConvert},
      {{"--jobs", "1025"}, kExitUsage},
  };
  for (const Case& c : table) {
    const Outcome outcome = RunCli(c.options, cases.str());
    EXPECT_EQ(outcome.code, c.code)
        << c.options[0] << " " << c.options[1] << "\n"
        << outcome.report;
  }
}

TEST(CommandLineTest, CaseEncodingNamesHowTextThatIsNotUtf8IsRead) {
  TestFolder cases;
  std::string text = PaternityCase();
  // Replaces each quoted AF, four characters with its quotes. The loop ends because the new text
  // does not contain the old. Byte A3 followed by "u" is not valid UTF-8, which forces the
  // fallback encoding to be used.
  for (std::size_t at; (at = text.find("\"AF\"")) != std::string::npos;)
    text.replace(at, 4, "\"\xA3ukasz\"");
  cases.Write("Case B.kvr", text);
  struct Case {
    std::vector<std::string> options;
    const char* name;
  };
  const Case table[] = {
      {{}, "\"\\u00a3ukasz\""},
      {{"--case-encoding", "ISO-8859-2"}, "\"\\u0141ukasz\""},
      {{"--case-encoding=cp1250"}, "\"\\u0141ukasz\""},
  };
  for (const Case& c : table) {
    const Outcome outcome = RunCli(c.options, cases.str());
    EXPECT_EQ(outcome.code, kExitDone);
    EXPECT_NE(outcome.out.find("dadid=c(NA," + std::string(c.name) + ",NA)"),
              std::string::npos)
        << c.name << "\n"
        << outcome.out;
  }
}

TEST(CommandLineTest, StandardOutputAndFileGetTheWholeScript) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case B.kvr", PaternityCase());
  const std::string script = (output.path() / "out.R").string();
  std::string folder = cases.str();
  // The script writes folders with forward slashes. This changes nothing where "/" is already the
  // separator.
  std::replace(folder.begin(), folder.end(),
               static_cast<char>(fs::path::preferred_separator), '/');
  // The keep-going lines are those of the R file they are kept in.
  const std::string keepGoing = WithCrLf(ReadBytes(QUILLFERN_KEEP_GOING_R));
  // Stops with the path of the R file if nothing was read, instead of failing later in a long text
  // comparison.
  ASSERT_NE(keepGoing, "") << QUILLFERN_KEEP_GOING_R;
  const std::string expected =
      std::string(kScriptHeader) + keepGoing + Preamble("1 out of 2", folder) +
      PaternitySection("Case B") + testing::KeepGoingEndText();

  const Outcome toFile = RunCli({"--keep-going", "-o", script, cases.str()});
  // Compared with the same text as the file, so neither the destination nor the number of jobs may
  // alter a byte.
  const Outcome toStdout = RunCli({"--keep-going", "--jobs", "3", cases.str()});

  EXPECT_EQ(toFile.code, kExitDone);
  EXPECT_EQ(ReadBytes(script), expected);
  EXPECT_EQ(toStdout.code, kExitDone);
  EXPECT_EQ(toStdout.out, expected);
  EXPECT_EQ(toStdout.report,
            "1 of 1 files converted, command script written to standard "
            "output\n");
}

TEST(CommandLineTest, RunFailuresNameThePathAndExitWithOne) {
  TestFolder cases;
  TestFolder output;
  const std::string missingFolder = (cases.path() / "gone").string();
  const std::string script = (output.path() / "out.R").string();
  const Outcome unlisted = RunCli({"-o", script, missingFolder});
  EXPECT_EQ(unlisted.code, kExitRunFailed);
  EXPECT_NE(unlisted.report.find("\"" + missingFolder + "\""),
            std::string::npos)
      << unlisted.report;
  EXPECT_TRUE(unlisted.report.ends_with("no command script written\n"));
  EXPECT_FALSE(fs::exists(script));

  // No count then: it would only say how far the run got before the
  // script failed, not how the case files are.
  cases.Write("Case B.kvr", PaternityCase());
  const std::string unwritable = (output.path() / "no/such/dir/out.R").string();
  const Outcome unwritten =
      RunCli({"--verbose", "-o", unwritable, cases.str()});
  EXPECT_EQ(unwritten.code, kExitRunFailed);
  EXPECT_NE(unwritten.report.find("\"" + unwritable + "\""), std::string::npos)
      << unwritten.report;
  EXPECT_TRUE(unwritten.report.ends_with("no command script written\n"))
      << unwritten.report;
  EXPECT_EQ(unwritten.report.find("files converted"), std::string::npos)
      << unwritten.report;
}

// An output that names a case file of the run, or the same file as
// another output, is refused before anything is written: every case file
// keeps its bytes and no output appears.
TEST(CommandLineTest, OutputsThatWouldReplaceACaseFileOrEachOtherAreRefused) {
  TestFolder cases;
  TestFolder work;
  const std::string caseText = PaternityCase();
  const fs::path kvr = cases.Write("Paternity 2019-004.kvr", caseText);
  const fs::path txt = cases.Write("notes.txt", caseText);
  const fs::path deep = cases.Write("sub/deep.kvr", caseText);
  const fs::path existing = work.Write("old.R", "kept\n");
  const std::string out = (work.path() / "out.R").string();
  const std::string outHtml = (work.path() / "out.html").string();
  std::error_code ec;
#ifndef _WIN32
  fs::create_symlink(kvr, work.path() / "link.kvr", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_hard_link(txt, work.path() / "hard.R", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_symlink(existing, work.path() / "link.R", ec);
  ASSERT_FALSE(ec) << ec.message();
#endif
  const std::string otherSpelling =
      (cases.path() / "sub" / ".." / "Paternity 2019-004.kvr").string();
  struct Row {
    std::vector<std::string> options;
    bool recursive;
    std::string said;  // part of the message
  };
  std::vector<Row> rows = {
      {{"-o", kvr.string()},
       false,
       "--output \"" + kvr.string() +
           "\" is the case file \"Paternity 2019-004.kvr\" of this run"},
      {{"--draw", "-o", kvr.string()}, false, "is the case file"},
      {{"-o", txt.string()}, false, "is the case file \"notes.txt\""},
      {{"-o", out, "--report", kvr.string()}, false, "--report \""},
      {{"-o", out, "--json", txt.string()}, false, "--json \""},
      {{"-o", otherSpelling}, false, "is the case file"},
      {{"-r", "-o", deep.string()},
       true,
       "is the case file \"" + (cases.path() / "sub" / "deep.kvr").string() +
           "\""},
      // Two outputs, told apart by name where neither exists yet.
      {{"-o", out, "--json", out},
       false,
       "--json \"" + out + "\" is the same file as --output \"" + out + "\""},
      {{"--draw", "-o", out, "--json", outHtml},
       false,
       "--json \"" + outHtml + "\" is the same file as the report \"" +
           outHtml + "\""},
      {{"-o", out, "--report", outHtml, "--json",
        (work.path() / "." / "out.html").string()},
       false,
       "is the same file as --report"},
      {{"-o", existing.string(), "--report", existing.string()},
       false,
       "is the same file as --output"},
#ifndef _WIN32
      {{"-o", (work.path() / "link.kvr").string()},
       false,
       "is the case file \"Paternity 2019-004.kvr\""},
      {{"-o", (work.path() / "hard.R").string()},
       false,
       "is the case file \"notes.txt\""},
      {{"-o", existing.string(), "--json", (work.path() / "link.R").string()},
       false,
       "is the same file as --output"},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.options));
    const Outcome outcome = RunCli(row.options, cases.str());
    EXPECT_EQ(outcome.code, kExitUsage) << outcome.report;
    EXPECT_NE(outcome.report.find(row.said), std::string::npos)
        << outcome.report;
    EXPECT_TRUE(outcome.report.ends_with("; nothing was written\n"))
        << outcome.report;
    EXPECT_EQ(outcome.out, "");
    for (const fs::path& file : {kvr, txt, deep})
      EXPECT_EQ(ReadBytes(file), caseText) << file;
    EXPECT_EQ(ReadBytes(existing), "kept\n");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(outHtml));
  }

  // Not refused: a file below the folder that this run does not list, and
  // one device that two outputs share.
  const Outcome notListed = RunCli({"-o", deep.string(), cases.str()});
  EXPECT_EQ(notListed.code, kExitDone) << notListed.report;
  EXPECT_NE(ReadBytes(deep), caseText);
#ifndef _WIN32
  const Outcome device =
      RunCli({"-o", "/dev/null", "--json", "/dev/null", cases.str()});
  EXPECT_EQ(device.code, kExitDone) << device.report;
#endif
}

#ifndef _WIN32  // a POSIX shell runs the program
// The built program itself: exit statuses and the bytes on standard output.
int RunProgram(const std::string& arguments, const fs::path& out,
               const fs::path& err, const fs::path& workingDir = {}) {
  std::string command = std::string("'") + QUILLFERN_CLI_PATH + "' " +
                        arguments + " >'" + out.string() + "' 2>'" +
                        err.string() + "'";
  if (!workingDir.empty())
    command = "cd '" + workingDir.string() + "' && " + command;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLineProgramTest, ExitStatusesAndOutput) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case B.kvr", PaternityCase());
  const fs::path out = output.path() / "stdout";
  const fs::path err = output.path() / "stderr";

  // Plain numbers instead of the constants, so renumbering an exit code fails here even though the
  // tests above would still pass.
  EXPECT_EQ(RunProgram("--version", out, err), 0);
  EXPECT_EQ(ReadBytes(out), "quillfern-cli " QUILLFERN_VERSION "\n");

  EXPECT_EQ(RunProgram("'" + cases.str() + "'", out, err), 0);
  EXPECT_EQ(ReadBytes(out), std::string(kScriptHeader) +
                                Preamble("1 out of 2", cases.str()) +
                                PaternitySection("Case B"));

  const fs::path unwritable = output.path() / "missing" / "out.R";
  EXPECT_EQ(RunProgram("-o '" + unwritable.string() + "' '" + cases.str() + "'",
                       out, err),
            1);
  EXPECT_NE(ReadBytes(err).find(unwritable.string()), std::string::npos);

  EXPECT_EQ(RunProgram("--no-such-flag", out, err), 2);
}

// R changes its working folder from case to case, so a relative folder in
// the script would be wrong after the first case: the folder given on the
// command line is made absolute against the working folder of the run.
TEST(CommandLineProgramTest, RelativeFolderBecomesAbsolute) {
  TestFolder work;
  work.Write("cases/Case B.kvr", PaternityCase());
  work.Write("cases/sub/Case C.kvr", PaternityCase());
  const fs::path out = work.path() / "stdout";
  const fs::path err = work.path() / "stderr";
  const std::string cases = work.str() + "/cases";

  ASSERT_EQ(RunProgram("cases", out, err, work.path()), 0) << ReadBytes(err);
  EXPECT_EQ(ReadBytes(out), std::string(kScriptHeader) +
                                Preamble("1 out of 2", cases) +
                                PaternitySection("Case B"));

  // Started in cases/sub, the path goes up to cases, into sub and up again, so it means cases.
  // Both sections must then name absolute folders, the second one cases/sub.
  ASSERT_EQ(RunProgram("--recursive ./../sub/..", out, err,
                       work.path() / "cases" / "sub"),
            0)
      << ReadBytes(err);
  EXPECT_EQ(ReadBytes(out), std::string(kScriptHeader) +
                                Preamble("1 out of 3", cases) +
                                PaternitySection("Case B") +
                                Preamble("3 out of 3", cases + "/sub") +
                                PaternitySection("Case C"));
}
#endif

}  // namespace
}  // namespace quillfern
