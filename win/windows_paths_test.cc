// Paths as Windows has them: drive letters, the backslash, drive roots and
// names outside any code page, through the real listing and batch run.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/fake_platform_for_tests.h"
#include "batch/folder_listing.h"
#include "batch/test_folder.h"
#include "os/path_bytes.h"
#include "convert/case_text_for_tests.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A paternity case with Windows line ends.
const std::string kCase = testing::WithCrLf(testing::PaternityCase());

using testing::FakePlatform;

std::string Folder(const TestFolder& folder) {
  return BytesFromPath(folder.path());
}

std::vector<std::string> MainDirLines(const std::string& script) {
  std::vector<std::string> lines;
  for (std::size_t at = script.find("mainDir <- "); at != std::string::npos;
       at = script.find("mainDir <- ", at + 1)) {
    lines.push_back(script.substr(at, script.find("\r\n", at) - at));
  }
  return lines;
}

TEST(WindowsListingTest, FullPathsStartWithTheDriveAndUseBackslashes) {
  TestFolder folder;
  folder.Write("b.kvr", "x");
  folder.Write("A/x.kvr", "x");
  folder.Write("A/deeper/y.kvr", "x");
  const std::string root = Folder(folder);
  ASSERT_EQ(root.substr(1, 2), ":\\") << root;

  // Forward slashes and "." in the folder path are normalised away.
  std::string slashed = root + "/./A/..";
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  for (const std::string& folderPath : {root, root + "\\", slashed}) {
    FolderListing listing;
    std::string error;
    ASSERT_TRUE(ListFolder(folderPath, true, &listing, &error)) << error;
    EXPECT_EQ(listing.lines,
              (Lines{root + "\\b.kvr", root + "\\fileNames.txt",
                     root + "\\A\\x.kvr", root + "\\A\\deeper\\y.kvr"}))
        << folderPath;
  }
}

TEST(WindowsRunTest, ScriptNamesFoldersWithDriveAndSlashes) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", kCase);
  cases.Write("Archive/Case C.kvr", kCase);
  const std::string root = Folder(cases);
  std::string forR = root;
  for (char& c : forR) {
    if (c == '\\') c = '/';
  }
  const std::string script = Folder(output) + "\\out.R";

  FakePlatform flat(script);
  ASSERT_EQ(RunBatch(root, false, flat).status, BatchStatus::kDone);
  EXPECT_EQ(MainDirLines(ReadBytes(PathFromBytes(script))),
            Lines{"mainDir <- \"" + forR + "\""});
  EXPECT_EQ(flat.opened, std::vector<std::string>{script});

  // A folder path ending in the separator gets a second one before the
  // name: only the folder for R shows it, as a trailing slash.
  FakePlatform trailing(script);
  RunBatch(root + "\\", false, trailing);
  EXPECT_EQ(MainDirLines(ReadBytes(PathFromBytes(script))),
            Lines{"mainDir <- \"" + forR + "/\""});

  FakePlatform nested(script);
  RunBatch(root, true, nested);
  EXPECT_EQ(MainDirLines(ReadBytes(PathFromBytes(script))),
            (Lines{"mainDir <- \"" + forR + "\"",
                   "mainDir <- \"" + forR + "/Archive\""}));
}

// The root of the system drive, "C:\" as a rule.
std::string SystemDriveRoot() {
  wchar_t windows[MAX_PATH] = L"";
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  return BytesFromPath(fs::path(windows).root_path());
}

// A case file placed in the root of a drive, removed when the test ends.
class RootCase {
 public:
  explicit RootCase(const std::string& root) {
    std::random_device random;
    name_ = "quillfern-root-" + std::to_string(random()) + ".kvr";
    path_ = PathFromBytes(root + name_);
    std::ofstream out(path_, std::ios::binary);
    out << kCase;
    written_ = static_cast<bool>(out.flush());
  }
  ~RootCase() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  RootCase(const RootCase&) = delete;
  RootCase& operator=(const RootCase&) = delete;

  bool written() const { return written_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  fs::path path_;
  bool written_ = false;
};

TEST(WindowsRunTest, DriveRoot) {
  const std::string root = SystemDriveRoot();
  ASSERT_EQ(root.substr(1), ":\\") << root;
  const std::string drive = root.substr(0, 2);
  RootCase rootCase(root);
  if (!rootCase.written()) GTEST_SKIP() << "the drive's root is not writable";

  FolderListing listing;
  std::string error;
  ASSERT_TRUE(ListFolder(root, false, &listing, &error)) << error;
  EXPECT_NE(
      std::find(listing.lines.begin(), listing.lines.end(), rootCase.name()),
      listing.lines.end());

  // The root gets the double separator before the name, which shows as the
  // root's own slash. (With subfolders a root file's folder is the bare
  // drive; the path rule's tests cover that, and a whole system drive is
  // too much to list here.)
  TestFolder output;
  const std::string script = Folder(output) + "\\out.R";
  FakePlatform flat(script);
  ASSERT_EQ(RunBatch(root, false, flat).status, BatchStatus::kDone);
  EXPECT_EQ(MainDirLines(ReadBytes(PathFromBytes(script))),
            Lines{"mainDir <- \"" + drive + "/\""});
}

TEST(WindowsNamesTest, NamesReachTheScriptExactlyWhateverTheCodePage) {
  TestFolder cases;
  TestFolder output;
  // "Fälle €" and "Ärger.kvr" exist in code page 1252; Chinese names do
  // not, and come through all the same.
  const fs::path folder = cases.path() / L"F\u00e4lle \u20ac";
  fs::create_directories(folder / L"\u4e2d");
  const std::wstring names[] = {L"\u00c4rger.kvr", L"\u4e2d\u6587.kvr",
                                L"\u4e2d\\inner.kvr"};
  for (const std::wstring& name : names) {
    HANDLE file = CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, kCase.data(), static_cast<DWORD>(kCase.size()), &written,
              nullptr);
    CloseHandle(file);
  }
  const std::string root = BytesFromPath(folder);
  ASSERT_TRUE(root.ends_with("\\F\xC3\xA4lle \xE2\x82\xAC")) << root;

  FolderListing listing;
  std::string error;
  ASSERT_TRUE(ListFolder(root, false, &listing, &error)) << error;
  EXPECT_EQ(listing.lines, (Lines{"fileNames.txt", "\xC3\x84rger.kvr",
                                  "\xE4\xB8\xAD\xE6\x96\x87.kvr"}));

  const std::string script = Folder(output) + "\\out.R";
  std::vector<std::string> converted;
  BatchOptions options;
  options.onEntry = [&converted](const EntryReport& entry) {
    if (entry.converted) converted.emplace_back(entry.entry);
  };
  FakePlatform flat(script);
  ASSERT_EQ(RunBatch(root, false, flat, options).status, BatchStatus::kDone);
  EXPECT_EQ(converted,
            (Lines{"\xC3\x84rger.kvr", "\xE4\xB8\xAD\xE6\x96\x87.kvr"}));
  std::string forR = Folder(cases);
  for (char& c : forR) {
    if (c == '\\') c = '/';
  }
  forR += "/F\\u00e4lle \\u20ac";
  const std::string text = ReadBytes(PathFromBytes(script));
  EXPECT_EQ(MainDirLines(text), (Lines{"mainDir <- \"" + forR + "\"",
                                       "mainDir <- \"" + forR + "\""}));
  EXPECT_NE(text.find("png(\"\\u00c4rger - H1- Father.png\""),
            std::string::npos);
  EXPECT_NE(text.find("png(\"\\u4e2d\\u6587 - H1- Father.png\""),
            std::string::npos);

  // With subfolders, the folder named in Chinese is entered too.
  converted.clear();
  FakePlatform nested(script);
  const BatchResult result = RunBatch(root, true, nested, options);
  ASSERT_EQ(result.status, BatchStatus::kDone);
  EXPECT_EQ(converted, (Lines{root + "\\\xC3\x84rger.kvr",
                              root + "\\\xE4\xB8\xAD\xE6\x96\x87.kvr",
                              root + "\\\xE4\xB8\xAD\\inner.kvr"}));
  EXPECT_TRUE(result.skippedFolders.empty());
}

TEST(WindowsNamesTest, ScriptPathOutsideTheCodePage) {
  TestFolder cases;
  TestFolder output;
  cases.Write("Case A.kvr", kCase);
  fs::create_directories(output.path() / L"R \u00fcber \u0141");
  const std::string script = Folder(output) +
                             "\\R \xC3\xBC"
                             "ber \xC5\x81\\Rcommands \xC3\xA4.R";
  FakePlatform platform(script);
  const BatchResult result = RunBatch(Folder(cases), false, platform);
  ASSERT_EQ(result.status, BatchStatus::kDone) << result.error;
  EXPECT_TRUE(fs::is_regular_file(output.path() / L"R \u00fcber \u0141" /
                                  L"Rcommands \u00e4.R"));
  // Only the script is left: no temporary file beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator(output.path() / L"R \u00fcber \u0141")) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace quillfern
