#include "os/run_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "batch/test_folder.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "quillfern-draw-";

// A process other than the test's that makes a run folder in "parent" and
// keeps it until told to end (its pipe closed) or killed.
class RunInAnotherProcess {
 public:
  explicit RunInAnotherProcess(const fs::path& parent) {
    int report[2];
    int hold[2];
    if (pipe(report) != 0 || pipe(hold) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      close(hold[1]);
      std::string answer;
      {
        TemporaryRunFolder folder;
        std::string error;
        answer =
            folder.Make(kPrefix, &error, parent) ? folder.path().string() : "";
        answer += '\n';
        if (write(report[1], answer.data(), answer.size()) < 0) _exit(2);
        char byte;
        while (read(hold[0], &byte, 1) > 0) {
        }
      }
      _exit(0);
    }
    close(report[1]);
    close(hold[0]);
    hold_ = hold[1];
    std::string answer;
    char byte;
    while (read(report[0], &byte, 1) == 1 && byte != '\n') answer += byte;
    close(report[0]);
    path_ = answer;
  }
  ~RunInAnotherProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  RunInAnotherProcess(const RunInAnotherProcess&) = delete;
  RunInAnotherProcess& operator=(const RunInAnotherProcess&) = delete;

  const fs::path& path() const { return path_; }

  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }
  // Lets the run end as runs do, and waits for it.
  void End() { Wait(); }

 private:
  void Wait() {
    if (hold_ >= 0) close(hold_);
    hold_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int hold_ = -1;
  fs::path path_;
};

TEST(RunFolderTest, FoldersOfKilledRunsGoAtTheNextStartThoseOfLiveRunsStay) {
  TestFolder temp;
  RunInAnotherProcess killed(temp.path());
  RunInAnotherProcess live(temp.path());
  ASSERT_FALSE(killed.path().empty());
  ASSERT_FALSE(live.path().empty());
  ASSERT_TRUE(fs::is_directory(killed.path()));
  fs::create_directory(killed.path() / "sub");
  std::ofstream(killed.path() / "sub" / "part-1.R") << "x";
  killed.Kill();
  ASSERT_TRUE(fs::is_directory(killed.path())) << "SIGKILL leaves it behind";

  {
    TemporaryRunFolder next;
    std::string error;
    ASSERT_TRUE(next.Make(kPrefix, &error, temp.path())) << error;
    EXPECT_FALSE(fs::exists(killed.path()));
    EXPECT_TRUE(fs::is_directory(live.path()));
    EXPECT_TRUE(fs::is_directory(next.path()));
    EXPECT_EQ(next.path().parent_path(), temp.path());
    EXPECT_TRUE(next.path().filename().string().starts_with(kPrefix));
    // This process's own folder is live too, to a clean-up of another run.
    RemoveDeadRunFolders(temp.path(), kPrefix);
    EXPECT_TRUE(fs::is_directory(next.path()));
    EXPECT_TRUE(fs::is_directory(live.path()));
  }
  live.End();
  EXPECT_TRUE(fs::is_empty(temp.path())) << "a run removes its own folder";
}

TEST(RunFolderTest, CleanUpLeavesAloneWhatIsNoDeadRunsFolder) {
  TestFolder temp;
  // What a dead run's folder looks like, somewhere else.
  const fs::path elsewhere = temp.path() / "elsewhere";
  temp.Write("elsewhere/lock", "");
  temp.Write("elsewhere/keep.txt", "keep");
  const auto deadLooking = [&](const std::string& name) {
    temp.Write(name + "/lock", "");
    return temp.path() / name;
  };
  const fs::path dead = deadLooking(std::string(kPrefix) + "42");
  const fs::path kept[] = {
      deadLooking("quillfern-parts-43"),  // another prefix
      deadLooking(std::string(kPrefix) + "44x"),
      deadLooking(std::string(kPrefix)),
      temp.Write(std::string(kPrefix) + "45/keep.txt", "no lock").parent_path(),
      temp.Write(std::string(kPrefix) + "46", "a file"),
  };
  const fs::path link = temp.path() / (std::string(kPrefix) + "47");
  fs::create_directory_symlink(elsewhere, link);
  const fs::path fifoLock = temp.path() / (std::string(kPrefix) + "48");
  fs::create_directory(fifoLock);
  ASSERT_EQ(mkfifo((fifoLock / "lock").c_str(), 0600), 0);
  fs::path otherUser;
  if (geteuid() == 0) {
    otherUser = deadLooking(std::string(kPrefix) + "49");
    ASSERT_EQ(chown(otherUser.c_str(), 65534, 65534), 0);
  }

  RemoveDeadRunFolders(temp.path(), kPrefix);
  EXPECT_FALSE(fs::exists(dead));
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(elsewhere / "keep.txt"), "keep");
  EXPECT_TRUE(fs::exists(elsewhere / "lock"));
  EXPECT_TRUE(fs::is_fifo(fifoLock / "lock"));
  if (!otherUser.empty()) {
    EXPECT_TRUE(fs::exists(otherUser)) << "another user's";
  }
}

#if defined(__linux__)
// A mount inside a dead run's folder (a bind mount of a folder of the same
// file system, a file system of its own) and links to folders and files
// outside it: the clean-up removes the folder's own files only, as
// "rm --one-file-system" does. Mounting needs root; the mounts are made in
// a process of the test's own with a mount namespace of its own, so that
// none outlives it.
TEST(RunFolderTest, CleanUpStaysOnTheFolderFileSystemAndFollowsNoLink) {
  TestFolder temp;
  const fs::path outside = temp.path() / "outside";
  temp.Write("outside/bound/keep.txt", "keep");
  temp.Write("outside/linked/keep.txt", "keep");
  temp.Write("outside/file.txt", "keep");
  // Each in a folder of its own, so that none stops the clean-up before
  // it reaches another.
  const auto deadFolder = [&](const std::string& number) {
    const std::string name = std::string(kPrefix) + number;
    temp.Write(name + "/lock", "");
    temp.Write(name + "/part.R", "x");
    temp.Write(name + "/sub/part.R", "x");
    return temp.path() / name;
  };
  const fs::path bound = deadFolder("42") / "sub" / "bound";
  const fs::path own = deadFolder("43") / "sub" / "own";
  const fs::path linked = deadFolder("44");
  fs::create_directories(bound);
  fs::create_directories(own);
  fs::create_directory_symlink(outside / "linked", linked / "sub" / "linked");
  fs::create_symlink(outside / "file.txt", linked / "file-link");
  const auto ownFilesKept = [&] {
    for (const char* number : {"42", "43", "44"}) {
      const fs::path dead = temp.path() / (std::string(kPrefix) + number);
      if (fs::exists(dead / "part.R") || fs::exists(dead / "sub" / "part.R") ||
          fs::exists(dead / "lock"))
        return true;
    }
    return fs::is_symlink(linked / "file-link");
  };

  enum : int {
    kCannotMount = 1,
    kBoundLost = 2,
    kOwnFileSystemLost = 4,
    kLinkedLost = 8,
    kFileLost = 16,
    kOwnFilesKept = 32,
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount((outside / "bound").c_str(), bound.c_str(), nullptr, MS_BIND,
              nullptr) != 0 ||
        mount("quillfern-test", own.c_str(), "tmpfs", 0, nullptr) != 0)
      _exit(kCannotMount);
    std::ofstream(own / "keep.txt") << "keep";
    RemoveDeadRunFolders(temp.path(), kPrefix);
    int lost = 0;
    if (!fs::exists(outside / "bound" / "keep.txt")) lost |= kBoundLost;
    if (!fs::exists(own / "keep.txt")) lost |= kOwnFileSystemLost;
    if (!fs::exists(outside / "linked" / "keep.txt")) lost |= kLinkedLost;
    if (!fs::exists(outside / "file.txt")) lost |= kFileLost;
    if (ownFilesKept()) lost |= kOwnFilesKept;
    _exit(lost);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int lost = WEXITSTATUS(status);
  if (lost == kCannotMount) GTEST_SKIP() << "mounting is not permitted here";
  // Told from the folder it is mounted on by its mount, which the plain
  // POSIX calls of other systems cannot tell.
#if !defined(QUILLFERN_GENERIC_POSIX)
  EXPECT_FALSE(lost & kBoundLost) << "a bind mount's folder was emptied";
  EXPECT_EQ(ReadBytes(outside / "bound" / "keep.txt"), "keep");
#endif
  EXPECT_FALSE(lost & kOwnFileSystemLost)
      << "a mounted file system was emptied";
  EXPECT_FALSE(lost & kLinkedLost) << "a link to a folder was followed";
  EXPECT_FALSE(lost & kFileLost) << "a link to a file was followed";
  EXPECT_FALSE(lost & kOwnFilesKept) << "the folder's own files stayed";
}
#endif

}  // namespace
}  // namespace quillfern
