// The child process without a shell: arguments, streams, exit status, and
// ending a whole process group.
#include "draw/subprocess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/test_folder.h"

namespace quillfern {
namespace {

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

TEST(SubprocessTest, ProgramThatCannotStartIsReported) {
  TestFolder folder;
  Subprocess child;
  std::string error;
  EXPECT_FALSE(
      child.Start((folder.path() / "no-such-program").string(), {}, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(child.Wait(), -1);
}

// Whether "pid" is gone: no such process, or one that has ended and only
// waits to be reaped by whoever adopted it.
bool Gone(long pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  stat >> pidField >> name >> state;
  return !stat || state == "Z" || state == "X";
}

bool GoneWithin(long pid, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!Gone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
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

}  // namespace
}  // namespace quillfern
