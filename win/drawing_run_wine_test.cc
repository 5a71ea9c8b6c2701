// The drawing run on Windows, under Wine, with the stand-in Rscript.exe
// (stand_in_rscript_for_tests.exe, named by QUILLFERN_STAND_IN_RSCRIPT):
// the pictures drawn through the Windows pipes and wide-character
// arguments, and Cancel during a run that hangs ending R and what R
// started.
// clang-format off
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "os/path_bytes.h"
#include "driver/drawing_run.h"
#include "driver/listed_pictures_for_tests.h"
#include "win/wine_test_support.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;
using testing::ProcessesIn;

// A folder of its own below the temporary folder, removed at the end.
class Folder {
 public:
  Folder() {
    path_ = fs::temp_directory_path() /
            (L"quillfern drawing Ø " + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A path for the inside of an R string: its backslashes doubled. (Its
// letters outside ASCII stay UTF-8, which R reads as well.)
std::string EscapedForR(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

class DrawingRunWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* standIn = std::getenv("QUILLFERN_STAND_IN_RSCRIPT");
    if (standIn == nullptr) GTEST_SKIP() << "QUILLFERN_STAND_IN_RSCRIPT unset";
    // A Linux path, as CTest gives it, lies on Wine's drive Z:.
    std::string program = standIn;
    if (program.starts_with('/')) program = "Z:" + program;
    const fs::path r = folder_.path() / L"R-4.4.1 Ł" / L"bin";
    fs::create_directories(r);
    rscript_ = r / L"Rscript.exe";
    fs::copy_file(PathFromBytes(program), rscript_);
    pictures_ = folder_.path() / L"Saker Ø";
    fs::create_directories(pictures_);
    script_ = folder_.path() / L"Rcommands.R";
    std::ofstream(script_, std::ios::binary)
        << "mainDir <- \"" << EscapedForR(BytesFromPath(folder_.path()))
        << "\"\r\n"
        << "subDir <- \"Saker \\u00d8\"\r\n"
        << "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\r\n"
        << "setwd(file.path(mainDir, subDir))\r\n"
        << "png(\"\\u0141\\u00f3d\\u017a - H1- 50%% ojciec.png\", width=500, "
           "height=450)\r\n"
        << "plot(ped1)\r\n"
        << "dev.off()\r\n"
        << "png(\"\\u0141\\u00f3d\\u017a - H2- \\U{1f600}.png\", width=500, "
           "height=450)\r\n"
        << "dev.off()\r\n";
  }

  void SetMode(const char* mode) {
    std::ofstream(rscript_.parent_path() / L"stand_in_r_mode.txt") << mode;
  }

  DrawResult Draw(const std::atomic<bool>& cancel,
                  const DrawProgressCallback& onProgress = {}) {
    DrawOptions options;
    options.rscript = BytesFromPath(rscript_);
    // Where the script draws them.
    const std::vector<std::string> paths = {
        BytesFromPath(pictures_ /
                      PathFromBytes("\xc5\x81\xc3\xb3\x64\xc5\xba - H1- 50% "
                                    "ojciec.png")),
        BytesFromPath(pictures_ /
                      PathFromBytes("\xc5\x81\xc3\xb3\x64\xc5\xba - H2- "
                                    "\xf0\x9f\x98\x80.png"))};
    return testing::DrawListed(BytesFromPath(script_), paths, options,
                               onProgress, cancel);
  }

  Folder folder_;
  fs::path rscript_;
  fs::path pictures_;
  fs::path script_;
};

TEST_F(DrawingRunWineTest, DrawsEveryPictureUnderItsName) {
  std::atomic<bool> cancel{false};
  // Each picture as it starts and as it ends: pictures done, and its name.
  std::vector<std::pair<int, std::string>> progress;
  const DrawResult result = Draw(cancel, [&progress](const DrawProgress& p) {
    EXPECT_EQ(p.expected, 2);
    progress.emplace_back(p.done, p.current);
  });

  EXPECT_EQ(result.status, DrawStatus::kDone) << result.message;
  const std::vector<std::string> names = {
      "\xc5\x81\xc3\xb3\x64\xc5\xba - H1- 50% ojciec.png",
      "\xc5\x81\xc3\xb3\x64\xc5\xba - H2- \xf0\x9f\x98\x80.png"};
  const std::vector<std::pair<int, std::string>> expected = {
      {0, names[0]}, {1, names[0]}, {1, names[1]}, {2, names[1]}};
  EXPECT_EQ(progress, expected);
  ASSERT_EQ(result.pictures.size(), 2u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(result.pictures[i].file, names[i]);
    EXPECT_TRUE(result.pictures[i].drawn);
    EXPECT_TRUE(fs::is_regular_file(pictures_ / PathFromBytes(names[i])))
        << names[i];
  }
  EXPECT_NE(result.rOutput.find("stand-in R at " + BytesFromPath(rscript_)),
            std::string::npos)
      << result.rOutput;
}

// R hangs in the first picture, with a process of its own started: Cancel
// ends both, and nothing of the run is left running.
TEST_F(DrawingRunWineTest, CancelEndsEveryProcessTheRunStarted) {
  SetMode("hang");
  std::atomic<bool> cancel{false};
  std::vector<std::wstring> runningAtCancel;
  std::future<DrawResult> run = std::async(std::launch::async, [&] {
    return Draw(cancel, [&](const DrawProgress&) {
      runningAtCancel = ProcessesIn(folder_.path());
      cancel = true;
    });
  });
  // A process left running keeps R's streams open and the run waiting for
  // them: that fails here rather than hangs the test.
  if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the run went on after Cancel";
    ProcessesIn(folder_.path(), true);
  }
  const DrawResult result = run.get();

  EXPECT_EQ(result.status, DrawStatus::kCancelled) << result.message;
  EXPECT_EQ(result.message, "The drawing run was cancelled; R was ended.");
  // R and the process it started were both running when Cancel came.
  EXPECT_EQ(runningAtCancel.size(), 2u);
  const std::vector<std::wstring> left = ProcessesIn(folder_.path());
  EXPECT_TRUE(left.empty()) << left.size() << " processes left";
}

TEST_F(DrawingRunWineTest, TellsWhenThePackageIsMissing) {
  SetMode("package-missing");
  std::atomic<bool> cancel{false};
  const DrawResult result = Draw(cancel);

  EXPECT_EQ(result.status, DrawStatus::kPackageMissing);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.message.find("install.packages(\"Kestrova\")"),
            std::string::npos)
      << result.message;
}

}  // namespace
}  // namespace quillfern
