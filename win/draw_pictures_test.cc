// "Draw pictures", the keep-going tick, the status line and the save
// prompt's folder, wired through the dialog and driven with messages: a
// stand-in batch run or the real one, and a stand-in drawer. What the
// drawing run and the report do is tested in the core.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "casefile/path_bytes.h"
#include "draw/fake_drawer_for_tests.h"
#include "win/quillfern_dlg.h"
#include "win/resource.h"

namespace quillfern {
namespace {

using testing::FakeDrawer;
using testing::FakePlatform;
using testing::RecordingPlatform;

struct RunCall {
  std::string folderPath;
  bool includeSubdirectories = false;
  bool keepGoing = false;
  bool openScript = true;
};

CaseOutcome Case(const char* path, bool converted,
                 std::vector<const char*> pictures = {},
                 bool listingFile = false) {
  CaseOutcome outcome;
  outcome.path = path;
  outcome.converted = converted;
  outcome.listingFile = listingFile;
  for (const char* picture : pictures)
    outcome.pictures.push_back({"Pedigree plots", picture, picture});
  return outcome;
}

PictureOutcome Picture(const char* file, bool drawn) {
  PictureOutcome picture;
  picture.file = file;
  picture.drawn = drawn;
  return picture;
}

std::wstring Text(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring Wide(const std::string& text) { return PathFromBytes(text); }

void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A dialog over a stand-in run that records each call, writes a script at
// the answer's path as a run would, and answers with "answer".
class DrawDialogTest : public ::testing::Test {
 protected:
  DrawDialogTest()
      : scriptPath_(BytesFromPath(output_.path() / "Rcommands.R")),
        reportPath_(BytesFromPath(output_.path() / "Rcommands.html")),
        dialog_(
            GetModuleHandleW(nullptr),
            [this](const std::string& folderPath, bool include,
                   PlatformOperations&, const BatchOptions& options) {
              calls_.push_back(
                  {folderPath, include, options.keepGoing, options.openScript});
              if (answer_.status == BatchStatus::kDone &&
                  !answer_.scriptPath.empty())
                output_.Write("Rcommands.R", "# script\r\n");
              return answer_;
            },
            &platform_, &drawer_) {
    // Two converted cases with three pictures.
    answer_.total = 3;
    answer_.converted = 2;
    answer_.scriptPath = scriptPath_;
    answer_.cases = {
        Case("Case A.kvr", true,
             {"Case A - H1- Father.png", "Case A - H2-Unrelated.png"}),
        Case("Case B.kvr", true, {"Case B - H1- Mother.png"}),
        Case("fileNames.txt", false, {}, true)};
  }

  void SetUp() override {
    ASSERT_NE(dialog_.Create(), nullptr);
    SetDlgItemTextW(dialog_.hwnd(), IDC_FOLDER_PATH, L"C:\\cases");
  }

  std::wstring StatusLine() const {
    return Text(GetDlgItem(dialog_.hwnd(), IDC_STATUS_LINE));
  }
  bool OpenReportEnabled() const {
    return IsWindowEnabled(GetDlgItem(dialog_.hwnd(), IDC_OPEN_REPORT));
  }

  TestFolder output_;
  const std::string scriptPath_;
  const std::string reportPath_;
  RecordingPlatform platform_;
  FakeDrawer drawer_;
  BatchResult answer_;
  std::vector<RunCall> calls_;
  CQuillfernDlg dialog_;
};

// The units a control covers, as the resource gives them.
RECT DialogUnits(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  RECT unit{0, 0, 4, 8};
  MapDialogRect(dialog, &unit);
  return {MulDiv(rect.left, 4, unit.right), MulDiv(rect.top, 8, unit.bottom),
          MulDiv(rect.right - rect.left, 4, unit.right),
          MulDiv(rect.bottom - rect.top, 8, unit.bottom)};
}

TEST_F(DrawDialogTest, NewControlsTheirPlacesAndStart) {
  HWND dialog = dialog_.hwnd();
  struct Control {
    int id;
    const wchar_t* text;
    RECT units;  // left, top, width, height
  };
  const Control controls[] = {
      {IDC_KEEP_GOING,
       L"Keep going when R cannot draw a pedigree",
       {100, 37, 168, 10}},
      {IDC_DRAW_PICTURES, L"Draw pictures", {63, 52, 56, 14}},
      {IDC_STATUS_LINE, L"", {7, 71, 206, 26}},
      {IDC_OPEN_REPORT, L"Open report", {218, 71, 50, 14}},
  };
  for (const Control& c : controls) {
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(Text(control), c.text) << c.id;
    const RECT units = DialogUnits(dialog, control);
    EXPECT_EQ(units.left, c.units.left) << c.id;
    EXPECT_EQ(units.top, c.units.top) << c.id;
    EXPECT_EQ(units.right, c.units.right) << c.id;
    EXPECT_EQ(units.bottom, c.units.bottom) << c.id;
  }
  EXPECT_EQ(
      GetWindowLongPtrW(GetDlgItem(dialog, IDC_KEEP_GOING), GWL_STYLE) & 0x0F,
      BS_AUTOCHECKBOX);
  EXPECT_EQ(
      GetWindowLongPtrW(GetDlgItem(dialog, IDC_DRAW_PICTURES), GWL_STYLE) &
          0x0F,
      BS_PUSHBUTTON);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_KEEP_GOING), BST_CHECKED);
  EXPECT_EQ(dialog_.keepGoing(), 1);
  EXPECT_FALSE(OpenReportEnabled());
}

TEST_F(DrawDialogTest, TabOrderAndKeys) {
  HWND dialog = dialog_.hwnd();
  // Enabled, "Open report" is the last stop before "Create file" again.
  EnableWindow(GetDlgItem(dialog, IDC_OPEN_REPORT), TRUE);
  const int order[] = {
      IDC_CREATE_FILE, IDC_DRAW_PICTURES, IDC_CLOSE,
      IDC_FOLDER_PATH, IDC_BROWSE,        IDC_INCLUDE_SUBDIRECTORIES,
      IDC_KEEP_GOING,  IDC_OPEN_REPORT,   IDC_CREATE_FILE};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    HWND next = GetNextDlgTabItem(dialog, GetDlgItem(dialog, order[i]), FALSE);
    EXPECT_EQ(GetDlgCtrlID(next), order[i + 1]) << "after " << order[i];
  }
  // Disabled before any run, it is passed over.
  EnableWindow(GetDlgItem(dialog, IDC_OPEN_REPORT), FALSE);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(
                dialog, GetDlgItem(dialog, IDC_KEEP_GOING), FALSE)),
            IDC_CREATE_FILE);
}

TEST_F(DrawDialogTest, DrawPicturesOpensTheReport) {
  drawer_.reports = {{0, 3, ""}, {3, 3, ""}};
  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true),
                             Picture("Case A - H2-Unrelated.png", true),
                             Picture("Case B - H1- Mother.png", true)};
  CheckDlgButton(dialog_.hwnd(), IDC_INCLUDE_SUBDIRECTORIES, BST_CHECKED);

  Click(dialog_.hwnd(), IDC_DRAW_PICTURES);

  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].folderPath, "C:\\cases");
  EXPECT_TRUE(calls_[0].includeSubdirectories);
  EXPECT_TRUE(calls_[0].keepGoing);
  // The script is not opened: the report is.
  EXPECT_FALSE(calls_[0].openScript);
  EXPECT_EQ(drawer_.calls, 1);
  EXPECT_EQ(drawer_.seenScript, scriptPath_);
  EXPECT_EQ(drawer_.seenExpected, 3);
  EXPECT_NE(drawer_.thread, std::this_thread::get_id());
  EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_});
  EXPECT_TRUE(std::filesystem::exists(output_.path() / "Rcommands.html"));
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_EQ(StatusLine(),
            L"2 of 2 files converted. 3 of 3 pictures drawn. Script saved "
            L"to " +
                Wide(scriptPath_));
  EXPECT_TRUE(OpenReportEnabled());
  EXPECT_TRUE(IsWindowEnabled(dialog_.hwnd()));
  EXPECT_EQ(FindWindowW(L"#32770", L"Drawing pictures"), nullptr);
}

// Seen in the progress window while it is shown: once it shows the second
// picture, Cancel is pressed.
struct ProgressSeen {
  FakeDrawer* drawer = nullptr;
  int ticks = 0;
  bool pressed = false;
  bool ownerDisabled = false;
  bool stillShownAfterCancel = false;
  std::wstring count, picture, afterCancel;
  LRESULT barValue = -1, barMaximum = -1;
  HWND owner = nullptr;
};
ProgressSeen* progressSeen = nullptr;

void CALLBACK CancelOnSecondPicture(HWND, UINT, UINT_PTR, DWORD) {
  if (!progressSeen) return;
  // Some thousand turns of the dialog's message loop without the progress
  // shown, or without R stopped after Cancel: it never will be.
  if (++progressSeen->ticks > 3000) progressSeen->drawer->giveUp = true;
  HWND progress = FindWindowW(L"#32770", L"Drawing pictures");
  if (!progress || progressSeen->pressed) return;
  HWND picture = GetDlgItem(progress, IDC_PROGRESS_PICTURE);
  if (Text(picture) != L"Case A - H2-Unrelated.png") return;
  ProgressSeen& seen = *progressSeen;
  seen.pressed = true;
  seen.ownerDisabled = !IsWindowEnabled(seen.owner) &&
                       GetWindow(progress, GW_OWNER) == seen.owner;
  seen.count = Text(GetDlgItem(progress, IDC_PROGRESS_COUNT));
  seen.picture = Text(picture);
  seen.barValue =
      SendDlgItemMessageW(progress, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0);
  seen.barMaximum =
      SendDlgItemMessageW(progress, IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE, 0);
  SendMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(progress, IDCANCEL)));
  seen.afterCancel = Text(picture);
  seen.stillShownAfterCancel = IsWindowVisible(progress) != FALSE;
}

TEST_F(DrawDialogTest, ProgressIsShownAndCancelReachesTheDrawer) {
  drawer_.reports = {{0, 3, ""},
                     {1, 3, "Case A - H1- Father.png"},
                     {1, 3, "Case A - H2-Unrelated.png"}};
  drawer_.waitForCancel = true;
  drawer_.answer.status = DrawStatus::kCancelled;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true),
                             Picture("Case A - H2-Unrelated.png", false)};
  ProgressSeen seen;
  seen.drawer = &drawer_;
  seen.owner = dialog_.hwnd();
  progressSeen = &seen;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CancelOnSecondPicture);

  Click(dialog_.hwnd(), IDC_DRAW_PICTURES);
  KillTimer(nullptr, timer);
  progressSeen = nullptr;

  ASSERT_TRUE(seen.pressed);
  EXPECT_TRUE(seen.ownerDisabled);
  EXPECT_EQ(seen.count, L"1 of 3 pictures drawn");
  EXPECT_EQ(seen.picture, L"Case A - H2-Unrelated.png");
  EXPECT_EQ(seen.barValue, 1);
  EXPECT_EQ(seen.barMaximum, 3);
  EXPECT_EQ(seen.afterCancel, L"Stopping R...");
  EXPECT_TRUE(seen.stillShownAfterCancel);
  EXPECT_TRUE(drawer_.sawCancel);
  EXPECT_EQ(FindWindowW(L"#32770", L"Drawing pictures"), nullptr);
  EXPECT_TRUE(IsWindowEnabled(dialog_.hwnd()));
  // Cancelled: nothing is opened; the status line says how far it got and
  // offers the report.
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_TRUE(platform_.opened.empty());
  EXPECT_EQ(StatusLine(),
            L"2 of 2 files converted. Drawing cancelled: 1 of 3 pictures "
            L"drawn. Script saved to " +
                Wide(scriptPath_));
  Click(dialog_.hwnd(), IDC_OPEN_REPORT);
  EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_});
}

TEST_F(DrawDialogTest, MissingROrPackageIsToldAndTheScriptStays) {
  struct Row {
    DrawStatus status;
    const char* message;
  };
  const Row rows[] = {
      {DrawStatus::kRMissing,
       "R is not installed: install it from your distribution or CRAN."},
      {DrawStatus::kPackageMissing,
       "The Kestrova package is not installed in R."},
  };
  for (const Row& row : rows) {
    platform_.messages.clear();
    drawer_.answer.status = row.status;
    drawer_.answer.message = row.message;

    Click(dialog_.hwnd(), IDC_DRAW_PICTURES);

    EXPECT_EQ(platform_.messages, std::vector<std::string>{row.message});
    EXPECT_TRUE(platform_.opened.empty());
    EXPECT_EQ(ReadBytes(output_.path() / "Rcommands.R"), "# script\r\n");
    EXPECT_EQ(StatusLine(),
              L"2 of 2 files converted. No pictures drawn. Script saved to " +
                  Wide(scriptPath_));
    EXPECT_TRUE(OpenReportEnabled());
  }
}

TEST_F(DrawDialogTest, StatusLineAfterCreateFile) {
  struct Row {
    const char* name;
    int total;
    int converted;
    bool onlyTheListing;
    std::wstring expected;
  };
  const Row rows[] = {
      {"all converted", 2, 2, false, L"2 of 2 files converted. "},
      {"some rejected", 6, 4, false, L"4 of 6 files converted; 2 rejected. "},
      {"nothing found", 1, 0, true, L"No case files found. "},
  };
  for (const Row& row : rows) {
    platform_.opened.clear();
    answer_.total = row.total;
    answer_.converted = row.converted;
    answer_.cases.clear();
    if (row.onlyTheListing)
      answer_.cases = {Case("fileNames.txt", false, {}, true)};

    Click(dialog_.hwnd(), IDC_CREATE_FILE);

    EXPECT_TRUE(calls_.back().openScript) << row.name;
    EXPECT_EQ(StatusLine(),
              row.expected + L"Script saved to " + Wide(scriptPath_))
        << row.name;
    EXPECT_TRUE(platform_.opened.empty()) << row.name;
    EXPECT_TRUE(OpenReportEnabled()) << row.name;
    Click(dialog_.hwnd(), IDC_OPEN_REPORT);
    EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_})
        << row.name;
  }
  EXPECT_EQ(drawer_.calls, 0);

  // A cancelled save prompt is no run: the status line stays.
  answer_ = BatchResult();
  answer_.status = BatchStatus::kCancelled;
  Click(dialog_.hwnd(), IDC_CREATE_FILE);
  EXPECT_EQ(StatusLine(),
            L"No case files found. Script saved to " + Wide(scriptPath_));
}

TEST_F(DrawDialogTest, SaveFolderIsTheCaseFolderThenWhereItsScriptWent) {
  Click(dialog_.hwnd(), IDC_CREATE_FILE);
  drawer_.answer.status = DrawStatus::kDone;
  Click(dialog_.hwnd(), IDC_DRAW_PICTURES);
  SetDlgItemTextW(dialog_.hwnd(), IDC_FOLDER_PATH, L"D:\\other cases");
  Click(dialog_.hwnd(), IDC_CREATE_FILE);
  EXPECT_EQ(platform_.saveFolders,
            (std::vector<std::string>{"C:\\cases", output_.str(),
                                      "D:\\other cases"}));
}

TEST_F(DrawDialogTest, SecondDialogStartsAsTheFirstDid) {
  CheckDlgButton(dialog_.hwnd(), IDC_INCLUDE_SUBDIRECTORIES, BST_CHECKED);
  CheckDlgButton(dialog_.hwnd(), IDC_KEEP_GOING, BST_UNCHECKED);
  Click(dialog_.hwnd(), IDC_CREATE_FILE);
  ASSERT_FALSE(StatusLine().empty());

  CQuillfernDlg second(GetModuleHandleW(nullptr), RunBatch, &platform_,
                       &drawer_);
  ASSERT_NE(second.Create(), nullptr);
  HWND dialog = second.hwnd();
  EXPECT_EQ(Text(GetDlgItem(dialog, IDC_FOLDER_PATH)), L"");
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBDIRECTORIES),
            BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_KEEP_GOING), BST_CHECKED);
  EXPECT_EQ(Text(GetDlgItem(dialog, IDC_STATUS_LINE)), L"");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_OPEN_REPORT)));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_FALSE(calls_[0].keepGoing);
}

// The real batch run on an empty folder: the script header and, ticked,
// the keep-going lines.
TEST(DrawDialogScriptTest, KeepGoingTickDecidesTheScript) {
  const std::string header =
      "# -----------------------------------\r\n"
      "# The process may take a while, please\r\n"
      "# sit back and relax!\r\n"
      "# -----------------------------------\r\n"
      "# Starting the Kestrova package and setting paths\r\n"
      "foo = library(Kestrova, logical.return=TRUE)\r\n"
      "if(!foo)\r\n"
      "{ install.packages(\"Kestrova\"); library(Kestrova); }\r\n";
  for (int button : {IDC_CREATE_FILE, IDC_DRAW_PICTURES}) {
    for (bool tick : {true, false}) {
      TestFolder cases, output;
      FakePlatform platform(BytesFromPath(output.path() / "Rcommands.R"));
      FakeDrawer drawer;
      CQuillfernDlg dialog(GetModuleHandleW(nullptr), RunBatch, &platform,
                           &drawer);
      ASSERT_NE(dialog.Create(), nullptr);
      SetDlgItemTextW(dialog.hwnd(), IDC_FOLDER_PATH,
                      cases.path().wstring().c_str());
      CheckDlgButton(dialog.hwnd(), IDC_KEEP_GOING,
                     tick ? BST_CHECKED : BST_UNCHECKED);

      Click(dialog.hwnd(), button);

      const std::string script = ReadBytes(output.path() / "Rcommands.R");
      if (tick) {
        EXPECT_EQ(script.substr(0, header.size() + 114),
                  header +
                      "# -----------------------------------\r\n"
                      "# Keep going: a pedigree that the Kestrova package "
                      "refuses to build or to\r\n")
            << button;
        EXPECT_TRUE(script.ends_with(
            "  invisible(NULL)\r\n}\r\n"
            "\r\n"
            "# Keep going: remove the definitions made above, so that R's "
            "own\r\n"
            "# functions are found again.\r\n"
            "rm(png, plot, KestrovaPedigree, .keepGoing)\r\n"))
            << button;
      } else {
        EXPECT_EQ(script, header) << button;
      }
      EXPECT_EQ(drawer.calls, button == IDC_DRAW_PICTURES ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace quillfern
