// How the batch run replaces an existing command script: the new script is
// written beside it under a name of its own and moved over it only when
// complete, so the old script survives any failure and a program reading it
// never sees it half written.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/script_for_tests.h"
#include "batch/test_folder.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::FakePlatform;
using testing::kScriptHeader;
using testing::PaternityCase;

const char kOldScript[] = "# the old script\r\nold()\r\n";

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(ScriptReplacementTest, OldScriptStaysWholeUntilTheNewOneIsComplete) {
  TestFolder cases;
  TestFolder output;
  cases.Write("a.kvr", PaternityCase());
  cases.Write("b.kvr", PaternityCase());
  const fs::path script = output.Write("out.R", kOldScript);
#ifndef _WIN32  // an open file cannot be replaced on Windows
  // A reader that opened the old script before the run.
  std::ifstream reader(script, std::ios::binary);
  ASSERT_TRUE(reader.is_open());
#endif
  FakePlatform platform(script.string());

  // Looked at while the cases are converted, after the script was begun.
  std::vector<std::string> scriptDuringRun;
  std::vector<std::size_t> filesDuringRun;
  BatchOptions options;
  options.onEntry = [&](const EntryReport&) {
    scriptDuringRun.push_back(ReadBytes(script));
    filesDuringRun.push_back(Names(output.path()).size());
  };
  const BatchResult result = RunBatch(cases.str(), false, platform, options);

  ASSERT_EQ(result.status, BatchStatus::kDone) << result.error;
  EXPECT_EQ(scriptDuringRun,
            std::vector<std::string>(3, std::string(kOldScript)));
  // The new script is written somewhere else in the same folder.
  EXPECT_EQ(filesDuringRun, std::vector<std::size_t>(3, 2));
  EXPECT_TRUE(ReadBytes(script).starts_with(kScriptHeader));
  EXPECT_EQ(Names(output.path()), std::set<std::string>{"out.R"});
#ifndef _WIN32
  // The reader still has the old script, whole: it was replaced, not
  // rewritten.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader),
                        std::istreambuf_iterator<char>()),
            kOldScript);
#endif
}

TEST(ScriptReplacementTest, TemporaryNamesInUseAreNotTakenOver) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  const fs::path script = output.Write("out.R", kOldScript);
  // Names a temporary file of the script could have; someone else's.
  const std::vector<std::string> taken = {".out.R.tmp0", ".out.R.tmp1"};
  for (const std::string& name : taken) output.Write(name, "not yours");
  FakePlatform platform(script.string());

  const BatchResult result = RunBatch(cases.str(), false, platform);

  ASSERT_EQ(result.status, BatchStatus::kDone) << result.error;
  EXPECT_TRUE(ReadBytes(script).starts_with(kScriptHeader));
  for (const std::string& name : taken)
    EXPECT_EQ(ReadBytes(output.path() / name), "not yours") << name;
  EXPECT_EQ(Names(output.path()),
            (std::set<std::string>{"out.R", ".out.R.tmp0", ".out.R.tmp1"}));
}

// A script whose name is as long as the system allows is still replaced
// through a temporary file of its own, whose name must be shorter.
TEST(ScriptReplacementTest, ScriptOfTheLongestNameIsReplaced) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", PaternityCase());
  const std::string name = std::string(253, 's') + ".R";
  std::error_code ec;
  const fs::path script = output.Write(name, kOldScript);
  if (!fs::exists(script, ec)) GTEST_SKIP() << "no names of 255 bytes here";
  FakePlatform platform(script.string());

  const BatchResult result = RunBatch(cases.str(), false, platform);

  ASSERT_EQ(result.status, BatchStatus::kDone) << result.error;
  EXPECT_TRUE(ReadBytes(script).starts_with(kScriptHeader));
  EXPECT_EQ(Names(output.path()), std::set<std::string>{name});
}

#ifndef _WIN32  // POSIX file modes and resource limits
TEST(ScriptReplacementTest, OldScriptKeepsItsPermissions) {
  TestFolder cases;
  cases.Write("Case A.kvr", PaternityCase());
  for (fs::perms mode :
       {fs::perms::owner_read | fs::perms::owner_write,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
            fs::perms::others_read | fs::perms::others_exec}) {
    TestFolder output;
    const fs::path script = output.Write("out.R", kOldScript);
    fs::permissions(script, mode);
    FakePlatform platform(script.string());

    const BatchResult result = RunBatch(cases.str(), false, platform);

    const int octal = static_cast<int>(mode);
    ASSERT_EQ(result.status, BatchStatus::kDone) << result.error;
    EXPECT_TRUE(ReadBytes(script).starts_with(kScriptHeader)) << octal;
    EXPECT_EQ(fs::status(script).permissions(), mode) << std::oct << octal;
  }
}

// Caps the size of every file this process writes for its lifetime, so that
// a write to an ordinary file fails part-way as on a full disk; the signal
// such a write raises is ignored, leaving the failure to the caller.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit capped = saved_;
    capped.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
  }
  ~FileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeCap(const FileSizeCap&) = delete;
  FileSizeCap& operator=(const FileSizeCap&) = delete;

  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST(ScriptReplacementTest, WriteThatFailsPartWayKeepsTheOldScript) {
  TestFolder cases;
  TestFolder output;
  // Far more script than the cap allows; a little is written first.
  for (int i = 0; i < 40; ++i)
    cases.Write("Case " + std::to_string(i) + ".kvr", PaternityCase());
  const fs::path script = output.Write("out.R", kOldScript);
  FakePlatform platform(script.string());

  BatchResult result;
  {
    FileSizeCap cap(8192);
    ASSERT_TRUE(cap.ok());
    result = RunBatch(cases.str(), false, platform);
  }

  EXPECT_EQ(result.status, BatchStatus::kScriptNotWritable);
  EXPECT_EQ(result.error, "The command script \"" + script.string() +
                              "\" cannot be written: File too large");
  EXPECT_EQ(ReadBytes(script), kOldScript);
  EXPECT_EQ(Names(output.path()), std::set<std::string>{"out.R"});
  EXPECT_TRUE(platform.opened.empty());
}
#endif

}  // namespace
}  // namespace quillfern
