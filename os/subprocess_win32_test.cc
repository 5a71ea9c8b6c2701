// The child process on Windows, run under Wine with a small child program
// of the tests (subprocess_test_child.exe beside this test): what the
// child started detached ends with it, a child that closed its streams
// is still waited for without blocking, and the drawing run hears cancel
// while such a child runs on.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "os/path_bytes.h"
#include "driver/drawing_run.h"
#include "driver/listed_pictures_for_tests.h"
#include "os/subprocess.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string ChildProgram() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return BytesFromPath(fs::path(self).parent_path() /
                       "subprocess_test_child.exe");
}

bool GoneWithin(DWORD pid, DWORD ms) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;
  const bool gone = WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

// What the child started, detached and asking to leave the job, is ended
// when the child is killed, and when the child ends by itself while the
// other still holds its streams.
TEST(SubprocessWin32Test, WhatTheChildStartedDetachedEndsWithIt) {
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "killed" : "ended by itself");
    SetEnvironmentVariableW(L"QUILLFERN_TEST_CHILD",
                            kill ? L"detach-stay" : L"detach-exit");
    Subprocess child;
    std::string error;
    ASSERT_TRUE(child.Start(ChildProgram(), {}, &error)) << error;
    std::string out, err;
    const auto deadline = Clock::now() + 30s;
    while (out.find('\n') == std::string::npos && Clock::now() < deadline &&
           child.Read(100, &out, &err)) {
    }
    ASSERT_NE(out.find('\n'), std::string::npos) << out << err;
    const DWORD detached = std::stoul(out);
    ASSERT_NE(detached, 0u);
    if (kill) child.Kill();
    while (child.Running() && Clock::now() < deadline)
      child.Read(100, &out, &err);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Wait(), kill ? 1 : 3);
    EXPECT_TRUE(GoneWithin(detached, 20000)) << detached;
    while (child.Read(100, &out, &err) && Clock::now() < deadline) {
    }
    EXPECT_FALSE(child.Read(0, &out, &err));
  }
}

// A child that closed both streams and runs on: reading returns, it is
// still running, and killing it ends it. (Under Wine the streams may stay
// open while the child lives, as its console host holds them too; on
// Windows they end. Either way reading must return.)
TEST(SubprocessWin32Test, AChildThatClosedItsStreamsIsNotWaitedForBlindly) {
  const fs::path marker = fs::temp_directory_path() / "quillfern-closed";
  fs::remove(marker);
  SetEnvironmentVariableW(L"QUILLFERN_TEST_CHILD", L"close");
  SetEnvironmentVariableW(L"QUILLFERN_TEST_MARKER", marker.c_str());
  Subprocess child;
  std::string error;
  ASSERT_TRUE(child.Start(ChildProgram(), {}, &error)) << error;
  SetEnvironmentVariableW(L"QUILLFERN_TEST_MARKER", nullptr);
  std::string out, err;
  const auto deadline = Clock::now() + 30s;
  while (!fs::exists(marker) && Clock::now() < deadline)
    child.Read(100, &out, &err);
  ASSERT_TRUE(fs::exists(marker));
  for (int i = 0; i < 5; ++i) child.Read(100, &out, &err);
  EXPECT_TRUE(child.Running());
  fs::remove(marker);
  child.Kill();
  while (child.Running() && Clock::now() < deadline)
    child.Read(100, &out, &err);
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_TRUE(GoneWithin(child.Id(), 20000));
}

// A process kept from one drawing to the next is read and written by the
// next drawing's thread: the end of the thread that started it, which
// cancels what that thread left under way, ends neither of its streams.
TEST(SubprocessWin32Test, TheChildOutlivesTheThreadThatStartedIt) {
  SetEnvironmentVariableW(L"QUILLFERN_TEST_CHILD", L"echo");
  Subprocess child;
  std::string out, err;
  const auto deadline = Clock::now() + 30s;
  std::thread first([&] {
    std::string error;
    ASSERT_TRUE(
        child.Start(ChildProgram(), {}, &error, Subprocess::Input::kWritten))
        << error;
    ASSERT_TRUE(child.Write("one\n"));
    while (out.find("one\n") == std::string::npos && Clock::now() < deadline)
      child.Read(100, &out, &err);
    // A read is left under way as the thread ends.
    child.Read(0, &out, &err);
  });
  first.join();
  SetEnvironmentVariableW(L"QUILLFERN_TEST_CHILD", nullptr);
  ASSERT_NE(out.find("one\n"), std::string::npos);
  EXPECT_TRUE(child.Write("two\n"));
  while (out.find("two\n") == std::string::npos && Clock::now() < deadline)
    child.Read(100, &out, &err);
  EXPECT_EQ(out, "one\ntwo\n");
  EXPECT_TRUE(child.Running());
  child.Kill();
  EXPECT_EQ(child.Wait(), 1);
}

// The drawing run hears cancel while "R" has closed its streams and runs
// on, and ends it.
TEST(SubprocessWin32Test, CancelEndsADrawingRunWhoseRClosedItsStreams) {
  const fs::path folder = fs::temp_directory_path() / "quillfern-win32-test";
  fs::create_directories(folder);
  const fs::path marker = folder / "closed";
  fs::remove(marker);
  const fs::path script = folder / "Rcommands.R";
  {
    std::FILE* f = _wfopen(script.c_str(), L"wb");
    if (f) std::fclose(f);
  }
  SetEnvironmentVariableW(L"QUILLFERN_TEST_CHILD", L"close");
  SetEnvironmentVariableW(L"QUILLFERN_TEST_MARKER", marker.c_str());
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  DrawResult result;
  std::thread drawing([&] {
    DrawOptions options;
    options.rscript = ChildProgram();
    result = testing::DrawListed(BytesFromPath(script),
                                 {BytesFromPath(folder / "a.png")}, options,
                                 {}, cancel);
    done = true;
  });
  const auto deadline = Clock::now() + 30s;
  while (!fs::exists(marker) && !done && Clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  cancel = true;
  while (!done && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(done) << "the drawing run did not hear cancel";
  drawing.join();
  SetEnvironmentVariableW(L"QUILLFERN_TEST_MARKER", nullptr);
  EXPECT_EQ(result.status, DrawStatus::kCancelled) << result.message;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace quillfern
