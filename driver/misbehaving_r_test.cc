// The drawing run against an R that misbehaves, played by stand-in Rscript
// programs: it never hangs, leaves no process behind, and reports nothing
// as drawn that this run did not write.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/test_folder.h"
#include "driver/drawing_run.h"
#include "driver/driver_output.h"
#include "driver/listed_pictures_for_tests.h"
#include "driver/stand_in_rscript_for_tests.h"

namespace quillfern {

bool operator==(const DrawProgress& a, const DrawProgress& b) {
  return a.done == b.done && a.expected == b.expected && a.current == b.current;
}
void PrintTo(const DrawProgress& p, std::ostream* out) {
  *out << "{" << p.done << "/" << p.expected << " " << p.current << "}";
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GoneWithin;
using testing::RecordedPid;
using testing::WriteStandIn;

struct Drawn {
  DrawResult result;
  std::vector<DrawProgress> progress;
  bool endedInTime = false;
};

// Kills what the stand-in in "folder" recorded: the last resort of a test
// whose run does not end.
void KillRecorded(const fs::path& folder) {
  for (const char* recorded : {"r", "child"}) {
    const long pid = RecordedPid(folder, recorded, 0s);
    if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

// Draws with the stand-in "rscript", two pictures expected (a.png and
// b.png beside the script). The run is
// cancelled when "cancelAt" (a picture's name) starts, or once "cancelWhen"
// holds. It must end within "limit"; if not, it is cancelled, and should
// it not hear that either, what the stand-in recorded is killed, so that
// the test fails instead of hanging.
Drawn DrawWithin(const fs::path& script, const fs::path& rscript,
                 const std::string& cancelAt = "",
                 const std::function<bool()>& cancelWhen = {},
                 std::chrono::seconds limit = 30s) {
  Drawn run;
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread drawing([&] {
    DrawOptions options;
    options.rscript = rscript.string();
    // The stand-ins draw a.png and b.png beside the script.
    DrawResult result = testing::DrawListed(
        script.string(),
        {(script.parent_path() / "a.png").string(),
         (script.parent_path() / "b.png").string()},
        options,
        [&](const DrawProgress& p) {
          run.progress.push_back(p);
          if (!cancelAt.empty() && p.current == cancelAt) cancel = true;
        },
        cancel);
    std::lock_guard lock(mutex);
    run.result = std::move(result);
    done = true;
    ended.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + limit;
  {
    std::unique_lock lock(mutex);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      ended.wait_for(lock, 10ms);
      if (cancelWhen && !cancel && cancelWhen()) cancel = true;
    }
    run.endedInTime = done;
    cancel = true;
    if (!ended.wait_for(lock, 10s, [&] { return done; })) {
      KillRecorded(script.parent_path());
    }
  }
  drawing.join();
  return run;
}

struct Case {
  const char* name;
  std::string body;  // the stand-in, after the preamble
  std::string cancelAt;
  const char* cancelOnceRecorded;  // cancel once this pid is recorded
  DrawStatus status;
  std::string message;
  std::vector<std::string> drawn;  // the pictures counted as drawn
};

TEST(MisbehavingRTest, TheRunEndsLeavesNothingAndCountsOnlyWhatItWrote) {
  const std::string bStart =
      "tell start \"$(hex b.png)\" \"$(hex \"$dir/b.png\")\"\n";
  const std::string drawBoth = "picture a.png\npicture b.png\ntell end\n";
  const std::string twoOfTwo =
      "R ran the command script to its end, but 2 of 2 pictures were not "
      "drawn.";
  for (const Case& c : std::vector<Case>{
           {"R closes its streams and runs on; cancel still ends it",
            "exec >&- 2>&-\nrecord closed $$\nexec sleep 300\n",
            "",
            "closed",
            DrawStatus::kCancelled,
            "The drawing run was cancelled; R was ended.",
            {}},
           {"a child in a session of its own keeps the pipe after R ends",
            "setsid sleep 300 &\nrecord child $!\n" + drawBoth,
            "",
            nullptr,
            DrawStatus::kDone,
            "",
            {"a.png", "b.png"}},
           {"cancel ends a child that left R's group",
            "setsid sleep 300 >/dev/null 2>&1 &\nrecord child $!\n"
            "picture a.png\n" +
                bStart + "exec sleep 300\n",
            "b.png",
            nullptr,
            DrawStatus::kCancelled,
            "The drawing run was cancelled; R was ended.",
            {"a.png"}},
           {"R is killed by a signal and its children with it",
            "sleep 300 &\nrecord child $!\npicture a.png\nkill -9 $$\n",
            "",
            nullptr,
            DrawStatus::kRFailed,
            "R stopped before the end of the command script (exit status "
            "137).",
            {"a.png"}},
           {"a line with no end, longer than any line is kept",
            "head -c 30000000 /dev/zero | tr '\\0' a\necho\n" + drawBoth,
            "",
            nullptr,
            DrawStatus::kDone,
            "",
            {"a.png", "b.png"}},
           {"R floods its standard error in many pieces",
            "head -c 3000000 /dev/zero | tr '\\0' e >&2\n" + drawBoth,
            "",
            nullptr,
            DrawStatus::kDone,
            "",
            {"a.png", "b.png"}},
           {"thousands of starts count as the two pictures expected",
            "h=$(hex x.png)\ni=0\nwhile [ $i -lt 2000 ]; do tell start $h $h; "
            "i=$((i+1)); done\ntell end\n",
            "",
            nullptr,
            DrawStatus::kRFailed,
            twoOfTwo,
            {}},
           {"R says end and draws nothing",
            "tell end\n",
            "",
            nullptr,
            DrawStatus::kRFailed,
            twoOfTwo,
            {}},
           {"a folder and a stale file at the pictures' names",
            "mkdir \"$dir/a.png\"\n"
            "tell start \"$(hex a.png)\" \"$(hex \"$dir/a.png\")\"\n"
            "tell done 1\n" +
                bStart + "tell done 1\ntell end\n",
            "",
            nullptr,
            DrawStatus::kRFailed,
            twoOfTwo,
            {}},
       }) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const fs::path script = folder.Write("Rcommands.R", "# stand-in\n");
    // A whole picture from an earlier run, which counts for nothing in
    // this one.
    const fs::path stale = folder.Write("b.png", testing::kWholePng);
    fs::last_write_time(stale, fs::last_write_time(stale) - 1h);
    const fs::path rscript = WriteStandIn(folder.path(), "Rscript", c.body);

    const Drawn run = DrawWithin(script, rscript, c.cancelAt, [&] {
      return c.cancelOnceRecorded &&
             fs::exists(folder.path() /
                        (std::string(c.cancelOnceRecorded) + ".pid"));
    });

    EXPECT_TRUE(run.endedInTime);
    EXPECT_EQ(run.result.status, c.status) << run.result.message;
    EXPECT_EQ(run.result.message, c.message);
    std::vector<std::string> drawn;
    for (const PictureOutcome& picture : run.result.pictures) {
      if (picture.drawn) drawn.push_back(picture.file);
    }
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_LE(run.result.pictures.size(), 2u);
    EXPECT_LE(run.result.rOutput.size(),
              DriverOutput::kMaxOutput + DriverOutput::kMaxLine);
    for (const DrawProgress& p : run.progress) {
      EXPECT_EQ(p.expected, 2);
      EXPECT_LE(p.done, 2);
    }
    for (const char* recorded : {"r", "child"}) {
      const long pid = RecordedPid(folder.path(), recorded, 0s);
      if (pid == 0) continue;
      if (!testing::kEndsWhatLeftTheGroup &&
          std::string_view(recorded) == "child")
        kill(static_cast<pid_t>(pid), SIGKILL);
      EXPECT_TRUE(GoneWithin(pid, 20s)) << recorded << " " << pid;
    }
  }
}

// A picture that failed is done all the same: the count goes on.
TEST(MisbehavingRTest, AFailedPictureCountsAsDone) {
  TestFolder folder;
  const fs::path script = folder.Write("Rcommands.R", "# stand-in\n");
  const fs::path rscript =
      WriteStandIn(folder.path(), "Rscript",
                   "tell start \"$(hex a.png)\" \"$(hex \"$dir/a.png\")\"\n"
                   "tell error \"$(hex boom)\"\n"
                   "picture b.png\ntell end\n");

  const Drawn run = DrawWithin(script, rscript);

  EXPECT_TRUE(run.endedInTime);
  EXPECT_EQ(run.result.status, DrawStatus::kRFailed);
  EXPECT_EQ(
      run.progress,
      (std::vector<DrawProgress>{
          {0, 2, "a.png"}, {1, 2, "a.png"}, {1, 2, "b.png"}, {2, 2, "b.png"}}));
  ASSERT_EQ(run.result.pictures.size(), 2u);
  EXPECT_FALSE(run.result.pictures[0].drawn);
  EXPECT_EQ(run.result.pictures[0].error, "boom");
  EXPECT_TRUE(run.result.pictures[1].drawn);
}

// What R began and did not finish is removed when the run is cancelled or
// R dies, so that no empty or cut picture stays behind; a file of an
// earlier run that R had not yet written over is left alone.
TEST(MisbehavingRTest, AnUnfinishedPictureIsRemovedAndNothingElse) {
  const std::string startA =
      "tell start \"$(hex a.png)\" \"$(hex \"$dir/a.png\")\"\n";
  const struct {
    const char* name;
    std::string earlier;  // "whole", "empty" or none: a.png before the run
    std::string body;
    std::string cancelAt;
  } cases[] = {
      {"cancelled with an empty picture begun", "",
       ": > \"$dir/a.png\"\n" + startA + "exec sleep 300\n", "a.png"},
      {"R dies with a picture cut short", "",
       "png | head -c 30 > \"$dir/a.png\"\n" + startA + "kill -9 $$\n", ""},
      {"cancelled before a whole earlier picture was drawn over", "whole",
       startA + "exec sleep 300\n", "a.png"},
      {"cancelled before an empty earlier file was drawn over", "empty",
       startA + "exec sleep 300\n", "a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    const fs::path script = folder.Write("Rcommands.R", "# stand-in\n");
    const fs::path picture = folder.path() / "a.png";
    const auto read = [&picture] {
      std::ifstream in(picture, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    if (!c.earlier.empty()) {
      const fs::path drawer = WriteStandIn(
          folder.path(), "earlier", c.earlier == "whole" ? "png\n" : "");
      ASSERT_EQ(std::system(("'" + drawer.string() + "' x x '" +
                             script.string() + "' > '" + picture.string() +
                             "'")
                                .c_str()),
                0);
      fs::remove(folder.path() / "r.pid");
      fs::last_write_time(picture, fs::last_write_time(picture) - 1h);
    }
    const std::string earlier = read();
    const fs::path rscript = WriteStandIn(folder.path(), "Rscript", c.body);

    const Drawn run = DrawWithin(script, rscript, c.cancelAt);

    EXPECT_TRUE(run.endedInTime);
    EXPECT_NE(run.result.status, DrawStatus::kDone);
    EXPECT_EQ(fs::exists(picture), !c.earlier.empty());
    if (!c.earlier.empty()) {
      EXPECT_EQ(read(), earlier);
    }
    const long pid = RecordedPid(folder.path(), "r", 0s);
    if (pid != 0) {
      EXPECT_TRUE(GoneWithin(pid, 20s)) << pid;
    }
  }
}

}  // namespace
}  // namespace quillfern
