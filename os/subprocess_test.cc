// The child process without a shell: arguments, streams, exit status, and
// ending a whole process group.
#include "os/subprocess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/test_folder.h"
#include "driver/stand_in_rscript_for_tests.h"

namespace quillfern {
namespace {

using namespace std::chrono_literals;
using testing::Gone;
using testing::GoneWithin;

// Only Linux's keeper, a subreaper, finds what left the child's process
// group; the plain POSIX one ends the group alone.
#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
constexpr bool kEndsWhatLeftTheGroup = true;
#else
constexpr bool kEndsWhatLeftTheGroup = false;
#endif

struct Finished {
  std::string out;
  std::string err;
  int status;
};

Finished RunToEnd(const std::string& program,
                  const std::vector<std::string>& arguments) {
  Subprocess child;
  std::string error;
  Finished finished{"", "", -2};
  EXPECT_TRUE(child.Start(program, arguments, &error)) << error;
  while (child.Read(1000, &finished.out, &finished.err)) {
  }
  finished.status = child.Wait();
  return finished;
}

// Every argument reaches the program as one argument, whatever it holds;
// nothing is read as shell syntax.
TEST(SubprocessTest, ArgumentsArePassedExactly) {
  const Finished finished =
      RunToEnd("/bin/sh", {"-c", "printf '[%s]' \"$@\"; printf 'E' >&2; exit 5",
                           "sh", "a b", "$(touch never)", "\"q\" 'x'", "",
                           "new\nline", "*", ";|&<>"});
  EXPECT_EQ(finished.out,
            "[a b][$(touch never)][\"q\" 'x'][][new\nline][*][;|&<>]");
  EXPECT_EQ(finished.err, "E");
  EXPECT_EQ(finished.status, 5);
}

// The child's environment is this process's, with the variables it is
// given set: a variable of the same name replaced, an empty value set,
// not removed.
TEST(SubprocessTest, TheChildsEnvironmentHasTheVariablesItIsGiven) {
  setenv("QUILLFERN_TEST_KEPT", "kept", 1);
  setenv("QUILLFERN_TEST_REPLACED", "old", 1);
  Subprocess child;
  child.SetEnvironment({"QUILLFERN_TEST_REPLACED=new value",
                        "QUILLFERN_TEST_EMPTY=", "QUILLFERN_TEST_ADDED=a=b"});
  std::string error;
  ASSERT_TRUE(child.Start(
      "/bin/sh", {"-c", "env | grep '^QUILLFERN_TEST_' | LC_ALL=C sort"},
      &error))
      << error;
  std::string out, err;
  while (child.Read(1000, &out, &err)) {
  }
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(out,
            "QUILLFERN_TEST_ADDED=a=b\nQUILLFERN_TEST_EMPTY=\n"
            "QUILLFERN_TEST_KEPT=kept\nQUILLFERN_TEST_REPLACED=new value\n");
  unsetenv("QUILLFERN_TEST_KEPT");
  unsetenv("QUILLFERN_TEST_REPLACED");
}

// The child reads what is written to its input, in order; one that does
// not read never holds the writer up, and one that is gone makes writing
// fail, not end this program with SIGPIPE.
TEST(SubprocessTest, WrittenInputNeverWaitsForTheChild) {
  {
    Subprocess child;
    std::string error;
    ASSERT_TRUE(child.Start("/bin/sh",
                            {"-c",
                             "read a; read b; printf '%s+%s' \"$a\" "
                             "\"$b\""},
                            &error, Subprocess::Input::kWritten))
        << error;
    EXPECT_TRUE(child.Write("first\nsec"));
    EXPECT_TRUE(child.Write("ond\n"));
    std::string out, err;
    while (child.Read(1000, &out, &err)) {
    }
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(out, "first+second");
    EXPECT_FALSE(child.Write("late\n"));
  }
  {
    // Far more than any pipe holds, to a child that reads nothing.
    Subprocess child;
    std::string error;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exec sleep 300"}, &error,
                            Subprocess::Input::kWritten))
        << error;
    const std::string block(1 << 16, 'x');
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(child.Write(block));
    std::string out, err;
    child.Read(0, &out, &err);
    child.Kill();
    child.Wait();
  }
  // Without kWritten the input is at its end at once.
  const Finished empty = RunToEnd(
      "/bin/sh", {"-c", "if read a; then echo read; else echo end; fi"});
  EXPECT_EQ(empty.out, "end\n");
}

TEST(SubprocessTest, ProgramThatCannotStartIsReported) {
  TestFolder folder;
  Subprocess child;
  std::string error;
  EXPECT_FALSE(
      child.Start((folder.path() / "no-such-program").string(), {}, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(child.Wait(), -1);
}

// Killing ends the child and what it started in the background.
TEST(SubprocessTest, KillEndsTheChildAndItsChildren) {
  Subprocess child;
  std::string error;
  ASSERT_TRUE(child.Start(
      "/bin/sh", {"-c", "sleep 300 & echo $!; exec sleep 300"}, &error))
      << error;
  std::string out, err;
  while (out.find('\n') == std::string::npos) {
    ASSERT_TRUE(child.Read(1000, &out, &err)) << err;
  }
  const long grandchild = std::stol(out);
  EXPECT_TRUE(child.Running());

  child.Kill();
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_FALSE(child.Running());
  EXPECT_TRUE(Gone(child.Id()));
  EXPECT_TRUE(GoneWithin(grandchild, std::chrono::seconds(60)));
}

// What left the child's group and session, and even lost its parent, is
// still ended: when the child is killed, and when it ends by itself while
// the other still holds its streams. Where the keeper can end only the
// group, the run still ends and tells the child's status, though the
// other lives on and holds the streams until the test ends it.
TEST(SubprocessTest, WhatLeftTheGroupEndsWithTheChild) {
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "killed" : "ended by itself");
    Subprocess child;
    std::string error;
    ASSERT_TRUE(
        child.Start("/bin/sh",
                    {"-c", "sh -c 'setsid sleep 300 & echo $!' ; " +
                               std::string(kill ? "exec sleep 300" : "exit 3")},
                    &error))
        << error;
    std::string out, err;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (out.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      ASSERT_TRUE(child.Read(100, &out, &err)) << err;
    }
    ASSERT_NE(out.find('\n'), std::string::npos);
    const long detached = std::stol(out);
    if (kill) child.Kill();
    while (child.Running() && std::chrono::steady_clock::now() < deadline)
      child.Read(100, &out, &err);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Wait(), kill ? 128 + SIGKILL : 3);
    if (!kEndsWhatLeftTheGroup) ::kill(static_cast<pid_t>(detached), SIGKILL);
    EXPECT_TRUE(GoneWithin(detached, 20s));
    // Nothing holds the streams any longer.
    while (child.Read(100, &out, &err) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_FALSE(child.Read(0, &out, &err));
  }
}

// The parent's process id of "pid", from /proc; 0 when it cannot be read.
long ParentOf(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)),
                         std::istreambuf_iterator<char>());
  // "PID (NAME) STATE PPID ...": the name may hold anything.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  long parent = 0;
  fields >> state >> parent;
  return parent;
}

// A keeper killed from outside leaves a run that ends with an unknown
// status; ending that run then tells a keeper that is gone, which must
// not raise SIGPIPE here: by default that would end this program.
TEST(SubprocessTest, ARunWhoseKeeperWasKilledEndsQuietly) {
  struct sigaction defaultPipe;
  struct sigaction before;
  std::memset(&defaultPipe, 0, sizeof defaultPipe);
  defaultPipe.sa_handler = SIG_DFL;
  sigemptyset(&defaultPipe.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &defaultPipe, &before), 0);
  Subprocess child;
  std::string error;
  ASSERT_TRUE(child.Start("/bin/sleep", {"300"}, &error)) << error;
  const long keeper = ParentOf(child.Id());
  ASSERT_GT(keeper, 1);
  ASSERT_EQ(::kill(static_cast<pid_t>(keeper), SIGKILL), 0);
  std::string out, err;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (child.Running() && std::chrono::steady_clock::now() < deadline)
    child.Read(100, &out, &err);
  EXPECT_FALSE(child.Running());
  child.Kill();
  EXPECT_EQ(child.Wait(), -1);
  // The child, orphaned, is the test's to end.
  ::kill(static_cast<pid_t>(child.Id()), SIGKILL);
  sigaction(SIGPIPE, &before, nullptr);
}

// Whether the pipe's read end "fd" sees the pipe's end (every write end
// closed) within "limit".
bool EndSeenWithin(int fd, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, 100) > 0) {
      char byte;
      if (read(fd, &byte, 1) == 0) return true;
    }
  }
  return false;
}

// A keeper holds only its own descriptors: a pipe of another run that this
// program had open when the keeper was forked is not kept open by it, so
// that run sees its end while this one's R still runs.
TEST(SubprocessTest, TheKeeperHoldsNoDescriptorOfTheHost) {
  int other[2];
  ASSERT_EQ(pipe2(other, O_CLOEXEC), 0);
  Subprocess child;
  std::string error;
  ASSERT_TRUE(child.Start("/bin/sleep", {"300"}, &error)) << error;
  close(other[1]);
  EXPECT_TRUE(EndSeenWithin(other[0], 30s));
  EXPECT_TRUE(child.Running());
  close(other[0]);
  child.Kill();
  child.Wait();
}

// Two runs started at once in one program, as the dialogs and the R
// package may: the first's child ends, and the first sees its streams end
// while the second's R still runs. Repeated, since the second's keeper is
// forked while the first's pipes are being made only in some rounds.
TEST(SubprocessTest, OneRunSeesItsEndWhileAnotherRuns) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Subprocess first, second;
    std::string firstError, secondError;
    bool firstStarted = false, secondStarted = false;
    std::latch together(2);
    std::thread one([&] {
      together.arrive_and_wait();
      firstStarted = first.Start("/bin/sh", {"-c", "exit 0"}, &firstError);
    });
    std::thread two([&] {
      together.arrive_and_wait();
      secondStarted = second.Start("/bin/sleep", {"300"}, &secondError);
    });
    one.join();
    two.join();
    ASSERT_TRUE(firstStarted) << firstError;
    ASSERT_TRUE(secondStarted) << secondError;
    std::string out, err;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (first.Read(100, &out, &err) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_FALSE(first.Read(0, &out, &err)) << "the first's streams are held";
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_TRUE(second.Running());
    second.Kill();
    second.Wait();
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace quillfern
