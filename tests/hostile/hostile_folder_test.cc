// Batch runs over folders that a careless or hostile world may hand over:
// FIFOs, devices and folders named like case files, unreadable files, link
// loops, huge random files, stray NUL bytes and carriage returns, a full
// device as the script, and very many files. Each run must complete, reject
// what it cannot read, write a script that R can read, and leave everything
// else in the folder as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/platform_operations.h"
#include "batch/script_text.h"
#include "batch/script_writer.h"
#include "batch/test_folder.h"
#include "casefile/rejection.h"
#include "convert/case_text_for_tests.h"
#include "convert/dvi_test_files.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::OrdinaryCase;
using testing::TestPedigree;
using testing::TestPerson;

constexpr char kScriptName[] = "Rcommands.R";

// A small ordinary case: mother and child, one pedigree.
std::string SmallCase(const std::string& mother = "Mother") {
  return OrdinaryCase({{mother, false, 1}, {"Child", true, 0}}, {},
                      {TestPedigree{"Mother and child", {{0, 1}}}});
}

using testing::FakePlatform;

// What a folder holds, links not followed: type, size, time, permissions,
// link target, and the bytes of small files.
struct EntryState {
  fs::file_type type = fs::file_type::none;
  std::uintmax_t size = 0;
  std::int64_t modified = 0;
  fs::perms permissions = fs::perms::none;
  std::string target;
  std::string bytes;
  bool operator==(const EntryState&) const = default;
};

using Snapshot = std::map<std::string, EntryState>;

Snapshot Take(const fs::path& root) {
  Snapshot snapshot;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& path = it->path();
    struct stat info;
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    EntryState& state = snapshot[path.lexically_relative(root).string()];
    state.type = fs::symlink_status(path).type();
    state.size = static_cast<std::uintmax_t>(info.st_size);
    state.modified =
        std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    state.permissions = fs::symlink_status(path).permissions();
    if (state.type == fs::file_type::symlink) {
      state.target = fs::read_symlink(path).string();
    } else if (state.type == fs::file_type::regular &&
               state.size <= (1u << 20) && (info.st_mode & S_IRUSR) != 0) {
      state.bytes = ReadBytes(path);
    }
  }
  EXPECT_FALSE(ec) << ec.message();
  return snapshot;
}

struct Outcome {
  BatchResult result;
  std::map<std::string, EntryReport> entries;  // by listing line
  std::string script;
};

// Whether R itself can read the script; nullopt where R is not installed.
std::optional<bool> RParses(const fs::path& script) {
  if (std::system("command -v Rscript >/dev/null 2>&1") != 0)
    return std::nullopt;
  const std::string command =
      "Rscript --vanilla -e 'invisible(parse(file=commandArgs(TRUE)[1]))' '" +
      script.string() + "'";
  return std::system(command.c_str()) == 0;
}

std::string ScriptHeader() {
  std::ostringstream text;
  ScriptWriter writer(text);
  WriteScriptHeader(writer);
  writer.Flush();
  return text.str();
}

// The script opens with the header, has one progress line per converted
// case, ends every line with CR LF, holds no NUL, and parses in R.
void ExpectValidScript(const fs::path& path, const std::string& script,
                       int converted) {
  EXPECT_TRUE(script.starts_with(ScriptHeader()));
  EXPECT_EQ(script.find('\0'), std::string::npos);
  int progressLines = 0;
  for (std::size_t i = script.find('\n'); i != std::string::npos;
       i = script.find('\n', i + 1)) {
    ASSERT_TRUE(i > 0 && script[i - 1] == '\r') << "bare line feed at " << i;
  }
  for (std::size_t i = script.find(" files processed\r\n");
       i != std::string::npos; i = script.find(" files processed\r\n", i + 1)) {
    ++progressLines;
  }
  EXPECT_EQ(progressLines, converted);
  if (const std::optional<bool> parses = RParses(path)) {
    EXPECT_TRUE(*parses) << "R cannot parse " << path;
  }
}

// Runs the batch over "folder" with the script saved in it, and checks what
// every run must show: it completes, the script is valid, and nothing in
// the folder but the script has changed.
Outcome RunAndCheck(const fs::path& folder, bool includeSubdirectories) {
  const fs::path scriptPath = folder / kScriptName;
  Snapshot before = Take(folder);
  before.erase(kScriptName);  // from an earlier run
  const fs::path workingDirectory = fs::current_path();

  Outcome outcome;
  FakePlatform platform(scriptPath.string());
  BatchOptions options;
  options.onEntry = [&outcome](const EntryReport& report) {
    EntryReport kept = report;
    kept.entry = {};
    outcome.entries[std::string(report.entry)] = kept;
  };
  outcome.result =
      RunBatch(folder.string(), includeSubdirectories, platform, options);

  EXPECT_EQ(outcome.result.status, BatchStatus::kDone) << outcome.result.error;
  EXPECT_EQ(platform.opened, std::vector<std::string>{scriptPath.string()});
  EXPECT_EQ(static_cast<int>(outcome.entries.size()), outcome.result.total);
  EXPECT_EQ(fs::current_path(), workingDirectory);

  Snapshot after = Take(folder);
  EXPECT_EQ(after.count(kScriptName), 1u);
  after.erase(kScriptName);
  EXPECT_TRUE(after == before) << "the run changed the folder";
  for (const auto& [name, state] : after) {
    const auto old = before.find(name);
    EXPECT_TRUE(old != before.end() && old->second == state) << name;
  }

  outcome.script = ReadBytes(scriptPath);
  ExpectValidScript(scriptPath, outcome.script, outcome.result.converted);
  return outcome;
}

void ExpectRejected(const Outcome& outcome, const std::string& entry,
                    RejectReason reason) {
  const auto it = outcome.entries.find(entry);
  ASSERT_NE(it, outcome.entries.end()) << entry << " was not listed";
  EXPECT_FALSE(it->second.converted) << entry;
  EXPECT_EQ(it->second.rejection.reason, reason)
      << entry << ": " << DescribeRejection(it->second.rejection);
}

void ExpectConverted(const Outcome& outcome, const std::string& entry) {
  const auto it = outcome.entries.find(entry);
  ASSERT_NE(it, outcome.entries.end()) << entry << " was not listed";
  EXPECT_TRUE(it->second.converted)
      << entry << ": " << DescribeRejection(it->second.rejection);
}

TEST(HostileFolderTest, FifosDevicesAndFoldersNamedLikeCaseFiles) {
  TestFolder folder;
  folder.Write("real.kvr", SmallCase());
  folder.Write("cases.kvr/inner.kvr", SmallCase());
  fs::create_directory(folder.path() / "empty.txt");
  ASSERT_EQ(mkfifo((folder.path() / "pipe.kvr").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", folder.path() / "zero.kvr");
  fs::create_directory_symlink("cases.kvr", folder.path() / "linked.kvr");

  // Opening the FIFO or reading the device would never end; both are
  // listed and refused without being opened.
  const Outcome flat = RunAndCheck(folder.path(), false);
  EXPECT_EQ(flat.result.total, 4);  // with the listing file's own name
  EXPECT_EQ(flat.result.converted, 1);
  ExpectConverted(flat, "real.kvr");
  ExpectRejected(flat, "pipe.kvr", RejectReason::kCannotOpen);
  ExpectRejected(flat, "zero.kvr", RejectReason::kCannotOpen);

  const Outcome deep = RunAndCheck(folder.path(), true);
  EXPECT_EQ(deep.result.converted, 2);
  ExpectConverted(deep, (folder.path() / "cases.kvr/inner.kvr").string());
  ExpectRejected(deep, (folder.path() / "pipe.kvr").string(),
                 RejectReason::kCannotOpen);
  EXPECT_EQ(
      deep.entries.count((folder.path() / "linked.kvr/inner.kvr").string()),
      0u);
}

TEST(HostileFolderTest, UnreadableFileIsRejected) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "runs as root, who can read a file without read "
                    "permission; run the tests as another user to check it";
  }
  TestFolder folder;
  folder.Write("open.kvr", SmallCase());
  const fs::path locked = folder.Write("locked.kvr", SmallCase());
  fs::permissions(locked, fs::perms::none);
  const Outcome outcome = RunAndCheck(folder.path(), false);
  fs::permissions(locked, fs::perms::owner_all);  // so it can be removed
  EXPECT_EQ(outcome.result.converted, 1);
  ExpectConverted(outcome, "open.kvr");
  ExpectRejected(outcome, "locked.kvr", RejectReason::kCannotOpen);
}

TEST(HostileFolderTest, LinkLoopBetweenSubfoldersIsNotFollowed) {
  TestFolder folder;
  folder.Write("a/one.kvr", SmallCase("Anna"));
  folder.Write("b/two.kvr", SmallCase("Berit"));
  fs::create_directory_symlink("../b", folder.path() / "a/to-b.kvr");
  fs::create_directory_symlink("../a", folder.path() / "b/to-a");
  fs::create_directory_symlink(".", folder.path() / "a/self");
  fs::create_symlink("missing.kvr", folder.path() / "b/dangling.kvr");

  const Outcome outcome = RunAndCheck(folder.path(), true);
  EXPECT_EQ(outcome.result.converted, 2);
  EXPECT_TRUE(outcome.result.skippedFolders.empty());
  ExpectConverted(outcome, (folder.path() / "a/one.kvr").string());
  ExpectConverted(outcome, (folder.path() / "b/two.kvr").string());
  ExpectRejected(outcome, (folder.path() / "b/dangling.kvr").string(),
                 RejectReason::kCannotOpen);
  // Each case once, under its real folder only.
  EXPECT_EQ(outcome.entries.size(), 4u);
}

// 50 MB of random bytes, alone and behind a valid case-file start, so that
// the second is read whole and parsed.
TEST(HostileFolderTest, FiftyMegabytesOfRandomBytes) {
  std::mt19937_64 random(20240611);
  std::string bytes(50 << 20, '\0');
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t r = random();
    for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<char>(r >> (8 * b));
  }
  TestFolder folder;
  folder.Write("x.kvr", bytes);
  folder.Write("y.kvr", testing::NewerHeader() + "3\n" + bytes);
  folder.Write("z.kvr", SmallCase());

  const Outcome outcome = RunAndCheck(folder.path(), false);
  EXPECT_EQ(outcome.result.converted, 1);
  ExpectRejected(outcome, "x.kvr", RejectReason::kHeaderNotOutput);
  ExpectConverted(outcome, "z.kvr");
  EXPECT_FALSE(outcome.entries.at("y.kvr").converted);
}

TEST(HostileFolderTest, NulBytesAndBareCarriageReturns) {
  auto replaceAll = [](std::string text, std::string_view from,
                       std::string_view to) {
    for (std::size_t i = text.find(from); i != std::string::npos;
         i = text.find(from, i + to.size())) {
      text.replace(i, from.size(), to);
    }
    return text;
  };
  const std::string plain = SmallCase();
  TestFolder folder;
  // A NUL inside a name would reach the script, where R refuses it; in a
  // DVI case's family name too.
  folder.Write("nul-in-name.kvr", SmallCase(std::string("Mo\0ther", 7)));
  folder.Write("nul-in-family.kvr",
               testing_files::DviCase(
                   testing_files::FamiliesSection({testing_files::FamilyText(
                       std::string("Be\0rg", 6), {{"Kari", "Female", 1}},
                       {{}, {{"Kari", "Missing person"}}})})));
  // NUL bytes in text that is read and dropped are harmless.
  folder.Write("nul-in-notes.kvr",
               replaceAll(plain, "Notes on the case",
                          std::string("Notes\0on\0the case", 17)));
  folder.Write("nul-only.kvr", std::string(4096, '\0'));
  // Old Macintosh line ends: the whole file is one line.
  folder.Write("cr-only.kvr", replaceAll(plain, "\n", "\r"));
  folder.Write("crlf.kvr", replaceAll(plain, "\n", "\r\n"));
  folder.Write("cr-cr-lf.kvr", replaceAll(plain, "\n", "\r\r\n"));
  // A bare carriage return inside a name stays inside its R string, as an
  // escape: written raw, R would end the line there.
  folder.Write("cr-in-name.kvr", SmallCase("Mo\rther"));

  const Outcome outcome = RunAndCheck(folder.path(), false);
  ExpectRejected(outcome, "nul-in-name.kvr", RejectReason::kNulInText);
  ExpectRejected(outcome, "nul-in-family.kvr", RejectReason::kNulInText);
  ExpectConverted(outcome, "nul-in-notes.kvr");
  ExpectRejected(outcome, "nul-only.kvr", RejectReason::kHeaderNotOutput);
  ExpectRejected(outcome, "cr-only.kvr", RejectReason::kUnexpectedEnd);
  ExpectConverted(outcome, "crlf.kvr");
  ExpectConverted(outcome, "cr-cr-lf.kvr");
  ExpectConverted(outcome, "cr-in-name.kvr");
  EXPECT_NE(outcome.script.find("\"Mo\\x0dther\""), std::string::npos);
  // No carriage return but those of the script's line ends.
  EXPECT_EQ(replaceAll(outcome.script, "\r\n", "").find('\r'),
            std::string::npos);
}

// The exit status and error text of quillfern-cli run by the shell.
struct CliRun {
  int status = -1;
  std::string errors;
};

CliRun RunCli(const std::string& arguments, const fs::path& errorsFile) {
  const std::string command = std::string("'") + QUILLFERN_CLI_PATH + "' " +
                              arguments + " 2>'" + errorsFile.string() + "'";
  const int raw = std::system(command.c_str());
  CliRun run;
  if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.errors = ReadBytes(errorsFile);
  return run;
}

TEST(HostileFolderTest, ScriptOnAFullDevice) {
  if (!fs::is_character_file("/dev/full"))
    GTEST_SKIP() << "this system has no /dev/full";
  TestFolder folder;
  folder.Write("case.kvr", SmallCase());
  const Snapshot before = Take(folder.path());

  FakePlatform platform("/dev/full");
  const BatchResult result = RunBatch(folder.str(), false, platform);
  EXPECT_EQ(result.status, BatchStatus::kScriptNotWritable);
  EXPECT_NE(result.error.find("/dev/full"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find(std::generic_category().message(ENOSPC)),
            std::string::npos)
      << result.error;
  EXPECT_TRUE(platform.opened.empty());

  TestFolder scratch;
  const fs::path errors = scratch.path() / "errors.txt";
  const CliRun toFile = RunCli("-o /dev/full '" + folder.str() + "'", errors);
  EXPECT_EQ(toFile.status, 1);
  EXPECT_NE(toFile.errors.find("\"/dev/full\" cannot be written: " +
                               std::generic_category().message(ENOSPC)),
            std::string::npos)
      << toFile.errors;

  const CliRun toStandardOutput =
      RunCli("'" + folder.str() + "' >/dev/full", errors);
  EXPECT_EQ(toStandardOutput.status, 1);
  EXPECT_NE(toStandardOutput.errors.find("cannot be written"),
            std::string::npos)
      << toStandardOutput.errors;

  // The report and the JSON outcome on a full disk give the system's
  // reason too, and fail the run.
  const std::string script = (scratch.path() / "R.R").string();
  for (const std::string option : {"--report", "--json"}) {
    const CliRun full = RunCli(
        "-o '" + script + "' " + option + " /dev/full '" + folder.str() + "'",
        errors);
    EXPECT_EQ(full.status, 1) << option;
    EXPECT_NE(full.errors.find("\"/dev/full\" cannot be written: " +
                               std::generic_category().message(ENOSPC)),
              std::string::npos)
        << full.errors;
  }

  EXPECT_TRUE(Take(folder.path()) == before);
}

TEST(HostileFolderTest, TwentyThousandFilesInOneFolder) {
  constexpr int kFiles = 20000;
  TestFolder folder;
  const std::string bytes = SmallCase();
  for (int i = 0; i < kFiles; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, 5 - name.size(), '0');
    std::ofstream(folder.path() / ("case " + name + ".kvr"), std::ios::binary)
        << bytes;
  }
  const Outcome outcome = RunAndCheck(folder.path(), false);
  EXPECT_EQ(outcome.result.total, kFiles + 1);
  EXPECT_EQ(outcome.result.converted, kFiles);
  // The listing file's name sorts last and is the one entry rejected.
  EXPECT_NE(outcome.script.find("# 20000 out of 20001 files processed\r\n"),
            std::string::npos);
  ExpectRejected(outcome, "fileNames.txt", RejectReason::kCannotOpen);
}

}  // namespace
}  // namespace quillfern
