// quillfern-cli --draw against stand-in Rscript programs that misbehave,
// and against the user ending it: the exit status tells what happened, the
// report is written, and no process of the run is left.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "batch/test_folder.h"
#include "cli/command_line.h"
#include "cli/run_cli_for_tests.h"
#include "convert/case_text_for_tests.h"
#include "driver/stand_in_rscript_for_tests.h"
#include "os/subprocess.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GoneWithin;
using testing::OrdinaryCase;
using testing::RecordedPid;
using testing::WriteStandIn;

// One case of two pictures, named as given.
void WriteCase(const TestFolder& cases, const std::string& name) {
  cases.Write(
      name,
      OrdinaryCase({{"Per", true, 1}, {"Kari", false, 1}, {"Ola", true, 1}}, {},
                   {{"H1: Per is the father", {{0, 2}}, 0, 0},
                    {"H2: Kari is the mother", {{1, 2}}, 0, 0}}));
}

using Outcome = testing::CliOutcome;
using testing::RunCli;

// Ctrl-C, a request to end and a terminal that hangs up all end R and
// what it started, even outside its group, and still write the report;
// the exit status says the drawing was interrupted.
TEST(MisbehavingRCliTest, SignalsEndRAndWriteTheReport) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TestFolder cases;
    WriteCase(cases, "Case.kvr");
    TestFolder output;
    // R is given a part of the script in a folder of the run's own, so
    // the ids are recorded where the test looks.
    const fs::path rscript =
        WriteStandIn(output.path(), "Rscript",
                     "dir='" + output.str() + "'\nrecord r $$\n"
                     "setsid sleep 300 >/dev/null 2>&1 &\nrecord child $!\n"
                     "tell start \"$(hex a.png)\" \"$(hex \"$dir/a.png\")\"\n"
                     "exec sleep 300\n");
    const std::string script = (output.path() / "Rcommands.R").string();
    Subprocess cli;
    std::string error;
    ASSERT_TRUE(cli.Start(
        QUILLFERN_CLI_PATH,
        {"--draw", "--rscript", rscript.string(), "-o", script, cases.str()},
        &error))
        << error;
    const long r = RecordedPid(output.path(), "r", 30s);
    const long child = RecordedPid(output.path(), "child", 30s);
    ASSERT_NE(child, 0);

    kill(static_cast<pid_t>(cli.Id()), signal);
    std::string out, err;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (cli.Running() && std::chrono::steady_clock::now() < deadline)
      cli.Read(100, &out, &err);
    ASSERT_FALSE(cli.Running()) << "the command line did not end";
    while (cli.Read(100, &out, &err) &&
           std::chrono::steady_clock::now() < deadline) {
    }

    EXPECT_EQ(cli.Wait(), kExitRFailed) << err;
    EXPECT_NE(err.find("quillfern-cli: The drawing run was cancelled; R was "
                       "ended.\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(output.path() / "Rcommands.html")) << err;
    EXPECT_TRUE(GoneWithin(r, 20s)) << "R " << r;
    if (!testing::kEndsWhatLeftTheGroup)
      kill(static_cast<pid_t>(child), SIGKILL);
    EXPECT_TRUE(GoneWithin(child, 20s)) << "R's child " << child;
  }
}

// An R that hangs as it starts, before it says where its packages are:
// Ctrl-C or a request to end ends the run at once, the report is still
// written, and no R is started after the cancel, for the report or
// anything else.
TEST(MisbehavingRCliTest, ASignalDuringAHangingStartEndsTheRunAtOnce) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    TestFolder cases;
    WriteCase(cases, "Case.kvr");
    TestFolder output;
    const fs::path starts = output.path() / "starts";
    const fs::path rscript = output.path() / "Rscript";
    {
      std::ofstream(rscript, std::ios::binary)
          << "#!/bin/sh\necho $$ >> '" << starts.string()
          << "'\nexec sleep 300\n";
    }
    fs::permissions(rscript, fs::perms::owner_all);
    const std::string script = (output.path() / "Rcommands.R").string();
    Subprocess cli;
    std::string error;
    ASSERT_TRUE(cli.Start(
        QUILLFERN_CLI_PATH,
        {"--draw", "--rscript", rscript.string(), "-o", script, cases.str()},
        &error))
        << error;
    const auto started = [&] {
      std::ifstream in(starts);
      std::vector<long> pids;
      for (long pid = 0; in >> pid;) pids.push_back(pid);
      return pids;
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string out, err;
    while (started().empty() && std::chrono::steady_clock::now() < deadline)
      cli.Read(20, &out, &err);
    ASSERT_EQ(started().size(), 1u) << "R was not started";

    kill(static_cast<pid_t>(cli.Id()), signal);
    // R's own bound on its start is two minutes: well within it.
    const auto ended = std::chrono::steady_clock::now() + 30s;
    while (cli.Running() && std::chrono::steady_clock::now() < ended)
      cli.Read(100, &out, &err);
    ASSERT_FALSE(cli.Running()) << "the command line did not end";
    while (cli.Read(100, &out, &err) &&
           std::chrono::steady_clock::now() < ended) {
    }
    EXPECT_EQ(cli.Wait(), kExitRFailed) << err;
    EXPECT_NE(err.find("The drawing run was cancelled"), std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(output.path() / "Rcommands.html")) << err;
    EXPECT_EQ(started().size(), 1u) << "R was started after the cancel";
    for (const long pid : started())
      EXPECT_TRUE(GoneWithin(pid, 20s)) << "R " << pid;
  }
}

// What R says is checked against what it did: "end" with pictures missing
// is a failure, and lines beyond the expected pictures count for nothing.
TEST(MisbehavingRCliTest, AnEndWithPicturesMissingIsAFailure) {
  struct Case {
    const char* body;
    std::string summary;
    // Whole PNGs of an hour ago lie where the script names the pictures.
    bool oldPictures = false;
  };
  const std::string missing =
      "quillfern-cli: R ran the command script to its end, but 2 of 2 "
      "pictures were not drawn.\n";
  for (const Case& c : std::vector<Case>{
           {"tell end\n", "0 of 2 pictures drawn\n" + missing},
           {"h=$(hex x.png)\ni=0\n"
            "while [ $i -lt 1000 ]; do tell start $h $h; i=$((i+1)); done\n"
            "tell end\n",
            "0 of 2 pictures drawn\n" + missing},
           // Whole pictures, each said to be drawn, at paths of R's own.
           {"tell case\n"
            "picture 'Case - H1- Per is the father.png'\n"
            "picture 'Case - H2- Kari is the mother.png'\ntell end\n",
            "0 of 2 pictures drawn\n" + missing},
           // Said to be drawn where the script names them, where whole
           // pictures of an earlier run lie that R did not write.
           {"tell case\n"
            "for f in 'Case - H1- Per is the father.png' "
            "'Case - H2- Kari is the mother.png'; do\n"
            "  tell start \"$(hex \"$f\")\" \"$(hex \"$cases/$f\")\"\n"
            "  tell done 1\n"
            "done\ntell end\n",
            "0 of 2 pictures drawn\n" + missing, true},
       }) {
    SCOPED_TRACE(c.body);
    TestFolder cases;
    WriteCase(cases, "Case.kvr");
    TestFolder output;
    const fs::path pictures = cases.path() / "Pedigree plots";
    const fs::path rscript =
        WriteStandIn(output.path(), "Rscript",
                     "cases='" + pictures.string() + "'\n" + c.body);
    if (c.oldPictures) {
      fs::create_directory(pictures);
      for (const char* name : {"Case - H1- Per is the father.png",
                               "Case - H2- Kari is the mother.png"}) {
        const fs::path old = pictures / name;
        std::ofstream(old, std::ios::binary) << testing::kWholePng;
        fs::last_write_time(old, fs::last_write_time(old) - 1h);
      }
    }

    const Outcome outcome =
        RunCli({"--draw", "--rscript", rscript.string(), "-o",
                (output.path() / "Rcommands.R").string(), cases.str()},
               false);

    EXPECT_EQ(outcome.code, kExitRFailed);
    EXPECT_NE(outcome.report.find(c.summary), std::string::npos)
        << outcome.report;
    EXPECT_LE(outcome.report.size(), 2000u);
    if (c.oldPictures) {
      // The report says why each picture is not drawn.
      std::ifstream in(output.path() / "Rcommands.html");
      const std::string report{std::istreambuf_iterator<char>(in), {}};
      for (const fs::path name : {"Case - H1- Per is the father.png",
                                  "Case - H2- Kari is the mother.png"}) {
        EXPECT_NE(report.find("the picture file at &quot;" +
                              (pictures / name).string() +
                              "&quot; was not written by this run"),
                  std::string::npos)
            << report;
      }
    }
  }
}

// A name holding escape sequences cannot drive the terminal: wherever the
// command line prints a name, control characters are shown escaped.
TEST(MisbehavingRCliTest, ControlCharactersInNamesAreShownEscaped) {
  const std::string hostile =
      "A\x1b]0;TITLE\x07\x1b[2J\xc2\x9b"
      "1m";
  TestFolder cases;
  WriteCase(cases, hostile + ".kvr");
  TestFolder output;
  const fs::path rscript =
      WriteStandIn(output.path(), "Rscript",
                   "picture \"$(printf 'A\\033]0;TITLE\\007.png')\"\n"
                   "tell end\n");
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "log");

    const Outcome outcome =
        RunCli({"--draw", "--verbose", "--rscript", rscript.string(), "-o",
                (output.path() / "Rcommands.R").string(), cases.str()},
               terminal);

    for (const char c : outcome.report) {
      EXPECT_TRUE(c == '\n' || c == '\r' ||
                  static_cast<unsigned char>(c) >= 0x20)
          << "a control character " << static_cast<int>(c) << " in\n"
          << outcome.report;
    }
    EXPECT_EQ(outcome.report.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(outcome.report.find("A\\x1b]0;TITLE\\x07\\x1b[2J\\u009b1m.kvr"),
              std::string::npos)
        << outcome.report;
    if (terminal) {
      EXPECT_NE(outcome.report.find("drawing 1/2: \"A\\x1b]0;TITLE\\x07\""),
                std::string::npos)
          << outcome.report;
    }
  }
}

}  // namespace
}  // namespace quillfern
