// "Draw pictures", the keep-going tick, the progress window, the status
// line and "Open report" on the screen, driven with messages, with a
// stand-in batch run and drawer. What the buttons do, in which order, is
// the flow's, tested in the core.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "batch/test_folder.h"
#include "os/path_bytes.h"
#include "dialog/flow_for_tests.h"
#include "drawing/fake_drawer_for_tests.h"
#include "win/quillfern_dlg.h"
#include "win/resource.h"

namespace quillfern {
namespace {

using testing::DrawUntilCancelled;
using testing::FakeDrawer;
using testing::Picture;
using testing::Recorder;
using testing::RecordingPlatform;
using testing::RunCall;
using testing::TwoCases;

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

// A dialog over a stand-in run of two converted cases with three pictures.
class DrawDialogTest : public ::testing::Test {
 protected:
  DrawDialogTest()
      : scriptPath_(BytesFromPath(output_.path() / "Rcommands.R")),
        reportPath_(BytesFromPath(output_.path() / "Rcommands.html")),
        answer_(TwoCases(scriptPath_)),
        dialog_(GetModuleHandleW(nullptr), Recorder(&calls_, &answer_),
                &platform_, &drawer_) {}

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
       L"&Keep going when R cannot draw a pedigree",
       {100, 37, 168, 10}},
      {IDC_DRAW_PICTURES, L"&Draw pictures", {63, 52, 56, 14}},
      {IDC_STATUS_LINE, L"", {7, 71, 261, 34}},
      {IDC_OPEN_REPORT, L"Open &report", {7, 108, 50, 14}},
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
  // Enabled, "Open report" and "Open pictures folder" are the last stops
  // before the folder box again: reading order.
  EnableWindow(GetDlgItem(dialog, IDC_OPEN_REPORT), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_OPEN_PICTURES_FOLDER), TRUE);
  const int order[] = {IDC_FOLDER_PATH,
                       IDC_BROWSE,
                       IDC_INCLUDE_SUBDIRECTORIES,
                       IDC_KEEP_GOING,
                       IDC_CREATE_FILE,
                       IDC_DRAW_PICTURES,
                       IDC_DRAW_ALL_AGAIN,
                       IDC_CLOSE,
                       IDC_OPEN_REPORT,
                       IDC_OPEN_PICTURES_FOLDER,
                       IDC_PICTURE_QUALITY,
                       IDC_FOLDER_PATH};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    HWND next = GetNextDlgTabItem(dialog, GetDlgItem(dialog, order[i]), FALSE);
    EXPECT_EQ(GetDlgCtrlID(next), order[i + 1]) << "after " << order[i];
  }
  // Disabled before any run, they are passed over.
  EnableWindow(GetDlgItem(dialog, IDC_OPEN_REPORT), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_OPEN_PICTURES_FOLDER), FALSE);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(
                dialog, GetDlgItem(dialog, IDC_CLOSE), FALSE)),
            IDC_PICTURE_QUALITY);
}

// The quality box offers the three choices, "Screen" first; what it shows
// when "Draw pictures" is clicked is how the pictures are drawn, and it
// stays chosen.
TEST_F(DrawDialogTest, PictureQualityIsChosenForTheDrawing) {
  drawer_.answer.status = DrawStatus::kDone;
  HWND quality = GetDlgItem(dialog_.hwnd(), IDC_PICTURE_QUALITY);
  ASSERT_NE(quality, nullptr);
  std::vector<std::wstring> items;
  const LRESULT count = SendMessageW(quality, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t item[64] = L"";
    SendMessageW(quality, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    items.push_back(item);
  }
  EXPECT_EQ(items, (std::vector<std::wstring>{L"Screen", L"Print (300 dpi)",
                                              L"Vector (SVG)"}));
  EXPECT_EQ(SendMessageW(quality, CB_GETCURSEL, 0, 0), 0);

  Click(dialog_.hwnd(), IDC_DRAW_PICTURES);
  SendMessageW(quality, CB_SETCURSEL, 1, 0);
  Click(dialog_.hwnd(), IDC_DRAW_PICTURES);
  SendMessageW(quality, CB_SETCURSEL, 2, 0);
  Click(dialog_.hwnd(), IDC_DRAW_ALL_AGAIN);

  EXPECT_EQ(drawer_.choices,
            (std::vector<PictureChoice>{{PictureQuality::kScreen, true},
                                        {PictureQuality::kPrint, true},
                                        {PictureQuality::kVector, true}}));
  EXPECT_EQ(SendMessageW(quality, CB_GETCURSEL, 0, 0), 2);
}

// The flow's requests on the screen: the status line, its second line
// after CR LF, "Open report" enabled and opening, the dialog enabled again
// and the progress window gone.
TEST_F(DrawDialogTest, StatusLineAndOpenReportShowTheRun) {
  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true),
                             Picture("Case A - H2-Unrelated.png", true),
                             Picture("Case B - H1- Mother.png", true)};
  // Wide enough for the whole text on one line.
  SetWindowPos(dialog_.hwnd(), nullptr, 0, 0, 4000, 400,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  Click(dialog_.hwnd(), IDC_DRAW_PICTURES);

  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(drawer_.calls, 1);
  EXPECT_EQ(StatusLine(),
            L"2 of 2 files converted. 3 of 3 pictures drawn. Script saved "
            L"to " +
                Wide(scriptPath_));
  EXPECT_TRUE(OpenReportEnabled());
  EXPECT_TRUE(IsWindowEnabled(dialog_.hwnd()));
  EXPECT_EQ(FindWindowW(L"#32770", L"Drawing pictures \u2014 Quillfern"),
            nullptr);
  platform_.opened.clear();
  Click(dialog_.hwnd(), IDC_OPEN_REPORT);
  EXPECT_EQ(platform_.opened, std::vector<std::string>{reportPath_});

  // A report that cannot be written is said on a line of its own, and not
  // offered.
  answer_.scriptPath = BytesFromPath(output_.path() / "gone" / "Rcommands.R");
  Click(dialog_.hwnd(), IDC_CREATE_FILE);
  const std::wstring line = L"Script saved to " + Wide(answer_.scriptPath) +
                            L"\r\nThe report could not be written: ";
  EXPECT_NE(StatusLine().find(line), std::wstring::npos);
  EXPECT_FALSE(OpenReportEnabled());

  // At its first size the line breaks where it must, and each of its
  // lines fits.
  SetWindowPos(dialog_.hwnd(), nullptr, 0, 0, 10, 10,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND status = GetDlgItem(dialog_.hwnd(), IDC_STATUS_LINE);
  const std::wstring shown = StatusLine();
  EXPECT_NE(shown.find(L"\r\n"), std::wstring::npos);
  RECT client{};
  GetClientRect(status, &client);
  HDC context = GetDC(status);
  HGDIOBJ before = SelectObject(
      context, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
  std::size_t start = 0;
  while (start <= shown.size()) {
    std::size_t end = shown.find(L"\r\n", start);
    if (end == std::wstring::npos) end = shown.size();
    SIZE size{};
    GetTextExtentPoint32W(context, shown.c_str() + start,
                          static_cast<int>(end - start), &size);
    EXPECT_LE(size.cx, client.right) << shown.substr(start, end - start);
    start = end + 2;
  }
  SelectObject(context, before);
  ReleaseDC(status, context);
}

// Another folder in the box clears the status line and what it offered to
// open, which belonged to the last run.
TEST_F(DrawDialogTest, AnotherFolderClearsTheLastRun) {
  drawer_.answer.status = DrawStatus::kDone;
  drawer_.answer.pictures = {Picture("Case A - H1- Father.png", true)};
  Click(dialog_.hwnd(), IDC_DRAW_PICTURES);
  ASSERT_TRUE(OpenReportEnabled());
  HWND openFolder = GetDlgItem(dialog_.hwnd(), IDC_OPEN_PICTURES_FOLDER);
  ASSERT_TRUE(IsWindowEnabled(openFolder));
  platform_.opened.clear();
  Click(dialog_.hwnd(), IDC_OPEN_PICTURES_FOLDER);
  EXPECT_EQ(platform_.opened, std::vector<std::string>{"Pedigree plots"});

  SetDlgItemTextW(dialog_.hwnd(), IDC_FOLDER_PATH, L"C:\\other cases");

  EXPECT_EQ(StatusLine(), L"");
  EXPECT_FALSE(OpenReportEnabled());
  EXPECT_FALSE(IsWindowEnabled(openFolder));

  // "Draw all again" draws every picture.
  Click(dialog_.hwnd(), IDC_DRAW_ALL_AGAIN);
  EXPECT_EQ(drawer_.redraws, (std::vector<bool>{false, true}));
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].folderPath, "C:\\other cases");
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
  HWND progress = FindWindowW(L"#32770", L"Drawing pictures \u2014 Quillfern");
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
  DrawUntilCancelled(drawer_);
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
  EXPECT_NE(drawer_.thread, std::this_thread::get_id());
  EXPECT_EQ(FindWindowW(L"#32770", L"Drawing pictures \u2014 Quillfern"),
            nullptr);
  EXPECT_TRUE(IsWindowEnabled(dialog_.hwnd()));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_.hwnd(), IDC_DRAW_PICTURES));
}

}  // namespace
}  // namespace quillfern
