// What the command line says of a run: the JSON outcome, the warnings
// that say why nothing or less than asked for happened, and the progress
// line on a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "batch/script_for_tests.h"
#include "batch/test_folder.h"
#include "cli/command_line.h"
#include "cli/progress_printer.h"
#include "picture/picture_fingerprint.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;
using testing::PaternityCase;

struct Outcome {
  int code;
  std::string out;
  std::string report;
};

Outcome RunCli(std::vector<std::string> arguments) {
  std::vector<const char*> argv = {"quillfern-cli"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream report;
  const int code =
      RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, report);
  return {code, out.str(), report.str()};
}

std::string Sha256Of(const std::string& bytes) {
  Sha256 sha;
  sha.Add(bytes);
  return sha.HexDigest();
}

// A folder whose case files are all in subfolders, an empty folder, and
// the same folders taken with their subfolders: "nothing to convert" has
// its own exit status, and the warning says where the case files are.
TEST(RunOutcomeTest, NothingToConvertSaysWhereTheCaseFilesAre) {
  TestFolder nested;
  nested.Write("2024/a.kvr", PaternityCase());
  nested.Write("2024/old/b.kvr", PaternityCase());
  nested.Write("notes.doc", "not listed");
  TestFolder empty;
  TestFolder output;
  const std::string script = (output.path() / "R.R").string();
  const struct {
    std::string folder;
    bool recursive;
    int code;
    std::string warning;  // empty: none
  } cases[] = {
      {nested.str(), false, kExitNothingToConvert,
       "warning: no case files in \"" + nested.str() +
           "\"; its subfolders hold 2 case files: add --recursive to "
           "convert them\n"},
      {nested.str(), true, kExitDone, ""},
      {empty.str(), false, kExitNothingToConvert,
       "warning: no case files in \"" + empty.str() + "\"\n"},
      {empty.str(), true, kExitNothingToConvert,
       "warning: no case files in \"" + empty.str() + "\" or its subfolders\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + (c.recursive ? " -r" : ""));
    std::vector<std::string> arguments = {"-o", script, c.folder};
    if (c.recursive) arguments.insert(arguments.begin(), "-r");
    const Outcome outcome = RunCli(arguments);
    EXPECT_EQ(outcome.code, c.code) << outcome.report;
    if (c.warning.empty()) {
      EXPECT_EQ(outcome.report.find("warning"), std::string::npos)
          << outcome.report;
    } else {
      EXPECT_TRUE(outcome.report.ends_with(c.warning)) << outcome.report;
    }
  }
}

// A folder whose case files all fail: an exit status of its own, with or
// without --draw, and R is not started (the Rscript given does not exist,
// which would end the run with status 3); the first reasons are named,
// then how to see the rest, and where the subfolders hold case files.
TEST(RunOutcomeTest, NoneConvertedHasItsOwnStatusAndStartsNoR) {
  TestFolder cases;
  for (const char* name : {"a.kvr", "b.kvr", "c.kvr", "d.kvr"})
    cases.Write(name, "Output\n");
  cases.Write("2024/e.kvr", PaternityCase());
  TestFolder output;
  const std::string script = (output.path() / "R.R").string();
  const std::string gone = (output.path() / "no-R" / "Rscript").string();
  for (bool draw : {false, true}) {
    SCOPED_TRACE(draw ? "--draw" : "no --draw");
    std::vector<std::string> arguments = {"-o", script, cases.str()};
    if (draw)
      arguments.insert(arguments.begin(), {"--draw", "--rscript", gone});
    const Outcome outcome = RunCli(arguments);
    EXPECT_EQ(outcome.code, kExitNoneConverted) << outcome.report;
    const std::string reason = "header line shorter than 9 characters (line 1)";
    EXPECT_NE(outcome.report.find(
                  "quillfern-cli: None of the 4 case files could be "
                  "converted:\n  a.kvr: " +
                  reason + "\n  b.kvr: " + reason + "\n  c.kvr: " + reason +
                  "\n  and 1 more (--verbose names each with its reason)\n"
                  "  its subfolders hold 1 case file: add --recursive to "
                  "convert them\n"),
              std::string::npos)
        << outcome.report;
    EXPECT_EQ(outcome.report.find("picture"), std::string::npos)
        << outcome.report;
    EXPECT_TRUE(fs::exists(script));
  }
  // With the subfolder, one converts: the run is done.
  EXPECT_EQ(RunCli({"-r", "-o", script, cases.str()}).code, kExitDone);
}

// Options that only the drawing uses are named when given without it;
// --jobs also sets the threads that read case files, so it is not.
TEST(RunOutcomeTest, OptionsThatNeedDrawAreNamedWithoutIt) {
  TestFolder cases;
  cases.Write("a.kvr", PaternityCase());
  TestFolder output;
  const std::string script = (output.path() / "R.R").string();
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> named;
  } table[] = {
      {{"--redraw"}, {"--redraw"}},
      {{"--rscript", "/usr/bin/Rscript"}, {"--rscript"}},
      {{"--redraw", "--rscript", "R"}, {"--redraw", "--rscript"}},
      {{"--jobs", "2"}, {}},
      {{"--picture", "print", "--size", "script"}, {"--picture", "--size"}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.options[0]);
    std::vector<std::string> arguments = c.options;
    for (const std::string& a : {std::string("-o"), script, cases.str()})
      arguments.push_back(a);
    const Outcome outcome = RunCli(arguments);
    EXPECT_EQ(outcome.code, kExitDone);
    std::size_t warnings = 0;
    for (std::size_t at = outcome.report.find("warning");
         at != std::string::npos; at = outcome.report.find("warning", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, c.named.size()) << outcome.report;
    for (const std::string& name : c.named) {
      EXPECT_NE(outcome.report.find("warning: " + name +
                                    " does nothing without --draw\n"),
                std::string::npos)
          << outcome.report;
    }
  }
}

// The JSON document of a run without R: every listed file with its status,
// reason and line, its size and SHA-256, and the pictures the script will
// draw; to a file, or to standard output beside a script in a file.
TEST(RunOutcomeTest, JsonHoldsEveryFileWithItsBytesAndPictures) {
  TestFolder cases;
  const std::string paternity = PaternityCase();
  cases.Write("Case A.kvr", paternity);
  cases.Write("broken.kvr", "Output of a kinship program\n");
  TestFolder output;
  const std::string script = (output.path() / "R.R").string();
  const std::string jsonPath = (output.path() / "run.json").string();

  const Outcome toFile =
      RunCli({"-o", script, "--json", jsonPath, cases.str()});
  ASSERT_EQ(toFile.code, kExitDone) << toFile.report;
  std::ifstream in(jsonPath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  const Outcome toStdout = RunCli({"-o", script, "--json", "-", cases.str()});
  ASSERT_EQ(toStdout.code, kExitDone) << toStdout.report;

  for (const std::string& document : {text, toStdout.out}) {
    const auto json = nlohmann::json::parse(document, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << document;
    EXPECT_EQ(json["schema_version"], 1);
    EXPECT_EQ(json["provenance"]["quillfern_version"], QUILLFERN_VERSION);
    EXPECT_EQ(json["provenance"]["r"]["state"], "not started");
    EXPECT_NE(json["provenance"]["command"].get<std::string>().find("--json"),
              std::string::npos);
    EXPECT_EQ(json["drawing"]["status"], "not run");
    EXPECT_EQ(json["exit_status"], 0);
    EXPECT_EQ(json["files_listed"], 2);
    EXPECT_EQ(json["files_converted"], 1);
    const auto& files = json["files"];
    ASSERT_EQ(files.size(), 2u) << document;
    EXPECT_EQ(files[0]["path"], "broken.kvr");
    EXPECT_EQ(files[0]["status"], "rejected");
    EXPECT_TRUE(files[0]["kind"].is_null());
    EXPECT_TRUE(files[0]["reason"].is_string());
    EXPECT_EQ(files[0]["pictures"].size(), 0u);
    EXPECT_EQ(files[1]["path"], "Case A.kvr");
    EXPECT_EQ(files[1]["status"], "converted");
    EXPECT_EQ(files[1]["kind"], "ordinary");
    EXPECT_EQ(files[1]["pedigrees"], 2);
    EXPECT_EQ(files[1]["size"], paternity.size());
    EXPECT_EQ(files[1]["sha256"], Sha256Of(paternity));
    ASSERT_EQ(files[1]["pictures"].size(), 2u);
    EXPECT_EQ(files[1]["pictures"][0]["status"], "not drawn");
  }

  // The script holds standard output unless it goes to a file.
  const Outcome clash = RunCli({"--json", "-", cases.str()});
  EXPECT_EQ(clash.code, kExitUsage);
  // A document that cannot be written fails the run.
  const Outcome unwritable =
      RunCli({"-o", script, "--json", (output.path() / "no/run.json").string(),
              cases.str()});
  EXPECT_EQ(unwritable.code, kExitRunFailed);
  EXPECT_NE(unwritable.report.find("JSON outcome"), std::string::npos)
      << unwritable.report;
}

TEST(ProgressLineTest, NamesAreCutToTheColumnsOnACharacterBoundary) {
  const struct {
    std::string text;
    int room;
    std::string fitted;
    int width;
  } cases[] = {
      {"Case A", 6, "Case A", 6},
      {"Case A", 5, "Case\u2026", 5},
      {"Ålesund Øst", 5, "Åles\u2026", 5},
      {"\u6771\u4eac\u90fd", 4, "\u6771\u2026", 3},  // two columns each
      {"e\u0301e\u0301", 2, "e\u0301e\u0301", 2},    // marks take none
      {"abc", 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.room));
    int width = -1;
    const std::string fitted = FitColumns(c.text, c.room, &width);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_EQ(width, c.width);
  }
}

// Widths come from the Unicode data, not a hand-kept list: symbols, rare
// scripts and emoji beyond the common blocks take two columns, combining
// marks and invisible format characters none, a soft hyphen one.
TEST(ProgressLineTest, WidthsFollowTheUnicodeData) {
  const struct {
    const char* text;
    int width;
  } cases[] = {
      {"\u231a", 2},             // WATCH
      {"\u2614", 2},             // UMBRELLA WITH RAIN DROPS
      {"\U0001f004", 2},         // MAHJONG TILE RED DRAGON
      {"\U00016fe0", 2},         // TANGUT ITERATION MARK
      {"\U0001b000", 2},         // KATAKANA LETTER ARCHAIC E
      {"\U0001f680", 2},         // ROCKET
      {"a\u0591", 1},            // a Hebrew accent on a letter
      {"a\u20d0", 1},            // a combining harpoon on a letter
      {"\u2764\ufe0f", 1},       // a variation selector takes none
      {"a\u200db", 2},           // ZERO WIDTH JOINER
      {"soft\u00adhyphen", 11},  // shown by terminals
      {"\u00e6\u00f8\u00e5", 3},
  };
  for (const auto& c : cases) {
    int width = -1;
    FitColumns(c.text, 100, &width);
    EXPECT_EQ(width, c.width) << c.text;
  }
}

// Two R processes tell starts and ends out of order: each picture counts
// once, so the count goes up by one at a time; and every status line fits
// a narrow terminal, so none wraps.
TEST(ProgressLineTest, CountsGoUpByOneAndLinesFitTheTerminal) {
  BatchResult batch;
  for (int c = 0; c < 2; ++c) {
    CaseOutcome outcome;
    outcome.path = "case " + std::to_string(c) + ".kvr";
    outcome.pictures.resize(2);
    batch.cases.push_back(outcome);
  }
  std::ostringstream report;
  constexpr int kColumns = 30;
  ProgressPrinter printer(batch, report, /*terminal=*/true, kColumns);
  const std::string name =
      "Paternity 2019-004 - H1- Per Aas is the father of Øystein.png";
  // (index, done): process one draws pictures 0 and 1, process two 2 and 3.
  const std::pair<int, int> events[] = {{0, 0}, {2, 0}, {0, 1}, {1, 1},
                                        {2, 2}, {3, 2}, {1, 3}, {3, 4}};
  for (const auto& [index, done] : events) {
    DrawProgress progress;
    progress.index = index;
    progress.done = done;
    progress.expected = 4;
    progress.current = name;
    printer(progress);
  }
  printer.Finish();
  std::vector<std::string> lines;
  std::string text = report.str();
  ASSERT_TRUE(text.ends_with("\n"));
  text.pop_back();
  for (std::size_t at = 0; at != std::string::npos;) {
    const std::size_t next = text.find('\r', at + 1);
    lines.push_back(text.substr(
        at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  ASSERT_EQ(lines.size(), 4u) << text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_TRUE(lines[i].starts_with("drawing " + std::to_string(i + 1) +
                                     "/4: \"Paternity"));
    int width = 0;
    FitColumns(lines[i], 1000, &width);
    EXPECT_LE(width, kColumns - 1);
    EXPECT_NE(lines[i].find("\u2026\""), std::string::npos);
  }
}

}  // namespace
}  // namespace quillfern
