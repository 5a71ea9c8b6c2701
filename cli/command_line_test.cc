#include "cli/command_line.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "batch/test_folder.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

// A paternity case in the older layout: mother, child and alleged father;
// the first pedigree makes the alleged father the child's father.
const char kPaternityCase[] =
    "#Output from the kinship program\n"
    "Case B\n"
    "2.5\n"
    "3\n"
    "\"Mother\"\n-\n0\nBlood\n#FALSE#\n0\n"
    "\"Child\"\n-\n0\nBuccal\n#TRUE#\n0\n"
    "\"Alleged father\"\n-\n0\nBlood\n#TRUE#\n0\n"
    "-\n-\n-\n"
    "1\n0\n1\n"
    "2\n"
    "-\n\"H1: Alleged father is the father\"\n0\n0\n1\n2\n1\n"
    "-\n\"H2: Unrelated\"\n0\n0\n0\n";

struct Outcome {
  int code;
  std::string out;
  std::string report;
};

Outcome RunCli(std::initializer_list<std::string> arguments) {
  std::vector<const char*> argv = {"quillfern-cli"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream report;
  const int code =
      RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, report);
  return {code, out.str(), report.str()};
}

TEST(CommandLineTest, VersionAndHelp) {
  const Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.code, kExitDone);
  EXPECT_EQ(version.out, "quillfern-cli 1.0\n");

  const Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.code, kExitDone);
  for (const char* part :
       {"FOLDER", "--recursive", "--output", "--verbose", "--keep-going",
        "--case-encoding", "--version", "--draw", "--report", "--rscript",
        "--max-case-output", "--jobs",
        "3 when R or the Kestrova R package is not installed",
        "4 when R failed"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
}

TEST(CommandLineTest, BadArgumentsAreUsageErrors) {
  TestFolder folder;
  for (const Outcome& outcome :
       {RunCli({}), RunCli({""}), RunCli({"--frobnicate", folder.str()}),
        RunCli({folder.str(), folder.str()}), RunCli({"--output"}),
        RunCli({"--max-case-output", "0", folder.str()}),
        RunCli({"--max-case-output", "-1", folder.str()}),
        RunCli({"--max-case-output", "many", folder.str()}),
        RunCli({"--jobs", "0", folder.str()}),
        RunCli({"--jobs", "two", folder.str()}),
        RunCli({"--case-encoding", "no-such-encoding", folder.str()}),
        RunCli({"--case-encoding", "", folder.str()})}) {
    EXPECT_EQ(outcome.code, kExitUsage) << outcome.report;
    EXPECT_FALSE(outcome.report.empty());
    EXPECT_TRUE(outcome.out.empty());
  }
}

#ifndef _WIN32  // paths joined with "/"
TEST(CommandLineTest, VerboseReportAndSummary) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case B.kvr", kPaternityCase);
  cases.Write("bad.kvr", "short\n");
  cases.Write("Archive/old.txt", kPaternityCase);
  const std::string script = (output.path() / "Rcommands.R").string();
  const std::string root = cases.str();

  // The folder is made absolute and normal before the run.
  const Outcome outcome = RunCli(
      {"--recursive", "--verbose", "--output", script, root + "/./Archive/.."});

  EXPECT_EQ(outcome.code, kExitDone);
  EXPECT_TRUE(outcome.out.empty());
  EXPECT_EQ(outcome.report,
            "[1/4] " + root +
                "/bad.kvr: rejected, header line shorter than "
                "9 characters (line 2)\n"
                "[2/4] " +
                root +
                "/Case B.kvr: converted, ordinary case, "
                "2 pedigrees\n"
                "[4/4] " +
                root +
                "/Archive/old.txt: converted, ordinary case, "
                "2 pedigrees\n"
                "2 of 4 files converted, command script written to \"" +
                script + "\"\n");
  const std::string text = ReadBytes(script);
  EXPECT_NE(text.find("mainDir <- \"" + root + "\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("mainDir <- \"" + root + "/Archive\"\r\n"),
            std::string::npos);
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
  EXPECT_EQ(limited.code, kExitDone);
  // The 55th pedigree, ending on line 6284, passes 1 MiB.
  EXPECT_EQ(limited.report,
            "[2/2] large.kvr: rejected, its statements would exceed the size "
            "allowed for one case (line 6285)\n"
            "0 of 2 files converted, command script written to standard "
            "output\n");
  EXPECT_EQ(limited.out.find("1 out of 2"), std::string::npos);

  const Outcome roomy =
      RunCli({"--verbose", "--max-case-output", "2", cases.str()});
  EXPECT_NE(roomy.report.find(
                "[2/2] large.kvr: converted, ordinary case, 60 pedigrees\n"),
            std::string::npos)
      << roomy.report;
  EXPECT_NE(roomy.out.find("affected60 <- c("), std::string::npos);
}

TEST(CommandLineTest, CaseEncodingNamesHowTextThatIsNotUtf8IsRead) {
  TestFolder cases;
  std::string text = kPaternityCase;
  for (std::size_t at; (at = text.find("Alleged father")) != std::string::npos;)
    text.replace(at, 14, "\xA3ukasz");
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
    std::vector<const char*> argv = {"quillfern-cli"};
    for (const std::string& option : c.options) argv.push_back(option.c_str());
    const std::string folder = cases.str();
    argv.push_back(folder.c_str());
    std::ostringstream out;
    std::ostringstream report;
    EXPECT_EQ(
        RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, report),
        kExitDone);
    EXPECT_NE(out.str().find("dadid=c(NA," + std::string(c.name) + ",NA)"),
              std::string::npos)
        << c.name << "\n"
        << out.str();
  }
}

TEST(CommandLineTest, StandardOutputGetsTheSameScript) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case B.kvr", kPaternityCase);
  const std::string script = (output.path() / "out.R").string();

  const Outcome toFile = RunCli({"--keep-going", "-o", script, cases.str()});
  const Outcome toStdout = RunCli({"--keep-going", "--jobs", "3", cases.str()});

  EXPECT_EQ(toStdout.code, kExitDone);
  EXPECT_EQ(toStdout.out, ReadBytes(script));
  EXPECT_EQ(toStdout.report,
            "1 of 2 files converted, command script written to standard "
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

  const std::string unwritable = (output.path() / "no/such/dir/out.R").string();
  const Outcome unwritten =
      RunCli({"--verbose", "-o", unwritable, cases.str()});
  EXPECT_EQ(unwritten.code, kExitRunFailed);
  EXPECT_NE(unwritten.report.find("\"" + unwritable + "\""), std::string::npos)
      << unwritten.report;
  EXPECT_TRUE(unwritten.report.ends_with(
      "0 of 1 files converted, no command script written\n"))
      << unwritten.report;
}

#ifndef _WIN32  // a POSIX shell runs the program
// The built program itself: exit statuses and the bytes on standard output.
int RunProgram(const std::string& arguments, const fs::path& out,
               const fs::path& err) {
  const std::string command = std::string("'") + QUILLFERN_CLI_PATH + "' " +
                              arguments + " >'" + out.string() + "' 2>'" +
                              err.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandLineProgramTest, ExitStatusesAndOutput) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case B.kvr", kPaternityCase);
  const fs::path out = output.path() / "stdout";
  const fs::path err = output.path() / "stderr";

  EXPECT_EQ(RunProgram("--version", out, err), 0);
  EXPECT_EQ(ReadBytes(out), "quillfern-cli 1.0\n");

  EXPECT_EQ(RunProgram("'" + cases.str() + "'", out, err), 0);
  const std::string script = ReadBytes(out);
  EXPECT_TRUE(script.starts_with("# -----------------------------------\r\n"));
  EXPECT_NE(script.find("title(\"H1- Alleged father is the father\");\r\n"),
            std::string::npos);

  const fs::path unwritable = output.path() / "missing" / "out.R";
  EXPECT_EQ(RunProgram("-o '" + unwritable.string() + "' '" + cases.str() + "'",
                       out, err),
            1);
  EXPECT_NE(ReadBytes(err).find(unwritable.string()), std::string::npos);

  EXPECT_EQ(RunProgram("--no-such-flag", out, err), 2);
}
#endif

}  // namespace
}  // namespace quillfern
