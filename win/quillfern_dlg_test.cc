// The dialog's wiring, driven with messages: resources, initial state,
// events. What a run does is the flow's affair and is tested there.
#include "win/quillfern_dlg.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/fake_platform_for_tests.h"
#include "dialog/control_texts.h"
#include "win/quillfern_app.h"
#include "win/resource.h"

// The project's version as a wide literal, as the about box shows it.
#define QUILLFERN_WIDE_(text) L##text
// Two steps are needed because an argument beside ## is pasted unexpanded. QUILLFERN_WIDE first
// turns QUILLFERN_VERSION into its string literal and the inner macro then puts the L before it;
// the inner macro alone would make the single name LQUILLFERN_VERSION.
#define QUILLFERN_WIDE(text) QUILLFERN_WIDE_(text)

namespace quillfern {
namespace {

using testing::FakePlatform;

// What one run was handed. The runner given to the fixture's dialog records these instead of doing
// any work, so a test can count the runs and compare their arguments.
struct Call {
  std::string folderPath;
  bool includeSubdirectories;
  bool keepGoing;
};

// A text longer than 255 characters comes back cut; a window without text gives an empty string.
std::wstring Text(HWND window) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

// The rectangle of a control in dialog units, as the resource gives it.
RECT DialogUnits(HWND dialog, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // Taken as two points, the rectangle's corners go from screen to client coordinates in one call.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  // Four by eight dialog units are one base unit of the dialog's font, so mapping them gives the
  // pixel size to divide by. With a base unit of 6 pixels, a left edge at 7 units lies at 11
  // pixels, and 11 * 4 / 6 rounds back to 7.
  RECT unit{0, 0, 4, 8};
  MapDialogRect(dialog, &unit);
  // The last two members carry width and height, not the right and bottom edges, to match the
  // tables the tests compare with.
  return {MulDiv(rect.left, 4, unit.right), MulDiv(rect.top, 8, unit.bottom),
          MulDiv(rect.right - rect.left, 4, unit.right),
          MulDiv(rect.bottom - rect.top, 8, unit.bottom)};
}

// Sent rather than posted, so whatever the click sets off has finished when this returns. The
// button itself is not pressed: the focus stays where it was.
void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest()
      : dialog_(
            GetModuleHandleW(nullptr),
            [this](const std::string& folderPath, bool include,
                   PlatformOperations&, const BatchOptions& options) {
              calls_.push_back({folderPath, include, options.keepGoing});
              return result_;
            },
            &platform_) {}

  // The window is made here and not in the constructor because ASSERT_NE leaves by a plain return,
  // which a constructor does not allow; a failure here also skips the test body.
  void SetUp() override { ASSERT_NE(dialog_.Create(), nullptr); }

  FakePlatform platform_;
  BatchResult result_;
  std::vector<Call> calls_;
  // Declared last, so that it is destroyed first: the dialog holds a pointer to platform_, and its
  // runner uses calls_ and result_.
  CQuillfernDlg dialog_;
};

TEST_F(DialogTest, ControlsAsTheResourceGivesThem) {
  HWND dialog = dialog_.hwnd();
  EXPECT_EQ(Text(dialog), L"Quillfern");
  const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_SYSMENU);
  // Minimised and maximised like any other window.
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_CLIPCHILDREN);
  EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  struct Control {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    RECT units;  // left, top, width, height
    LONG_PTR kind;
  };
  const Control controls[] = {
      {IDC_CREATE_FILE,
       L"Button",
       L"&Create file",
       {7, 52, 50, 14},
       BS_PUSHBUTTON},
      {IDC_CLOSE, L"Button", L"C&lose", {218, 52, 50, 14}, BS_PUSHBUTTON},
      {IDC_DRAW_ALL_AGAIN,
       L"Button",
       L"Draw &all again",
       {125, 52, 56, 14},
       BS_PUSHBUTTON},
      {IDC_OPEN_PICTURES_FOLDER,
       L"Button",
       L"Open &pictures folder",
       {63, 108, 76, 14},
       BS_PUSHBUTTON},
      {IDC_FOLDER_PATH, L"Edit", L"", {7, 18, 206, 14}, ES_AUTOHSCROLL},
      {IDC_BROWSE, L"Button", L"&Browse...", {218, 17, 50, 14}, BS_PUSHBUTTON},
      {IDC_STATIC, L"Static", L"&Folder path", {7, 7, 185, 8}, SS_LEFT},
      {IDC_INCLUDE_SUBDIRECTORIES,
       L"Button",
       L"&Include subdirectories",
       {7, 37, 86, 10},
       BS_AUTOCHECKBOX},
  };
  for (const Control& c : controls) {
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(ClassOf(control), c.className) << c.id;
    EXPECT_EQ(Text(control), c.text) << c.id;
    const RECT units = DialogUnits(dialog, control);
    EXPECT_EQ(units.left, c.units.left) << c.id;
    EXPECT_EQ(units.top, c.units.top) << c.id;
    EXPECT_EQ(units.right, c.units.right) << c.id;
    EXPECT_EQ(units.bottom, c.units.bottom) << c.id;
    const LONG_PTR controlStyle = GetWindowLongPtrW(control, GWL_STYLE);
    if (c.id == IDC_FOLDER_PATH) {
      EXPECT_TRUE(controlStyle & ES_AUTOHSCROLL);
    } else {
      EXPECT_EQ(controlStyle & 0x0F, c.kind) << c.id;
    }
  }
  // The label starts a group. The buttons are plain push buttons: none is
  // the default button.
  EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dialog, IDC_STATIC), GWL_STYLE) &
              WS_GROUP);
}

TEST_F(DialogTest, InitialStateAndTabOrder) {
  HWND dialog = dialog_.hwnd();
  EXPECT_EQ(dialog_.folderLabel(), L"&Folder path");
  EXPECT_EQ(dialog_.folderPath(), L"");
  EXPECT_EQ(dialog_.includeSubdirectories(), 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBDIRECTORIES),
            BST_UNCHECKED);
  // The folder comes first, as it does on the screen.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_FOLDER_PATH));

  const int order[] = {IDC_FOLDER_PATH,   IDC_BROWSE,
                       IDC_INCLUDE_SUBDIRECTORIES, IDC_KEEP_GOING,
                       IDC_CREATE_FILE,   IDC_DRAW_PICTURES,
                       IDC_DRAW_ALL_AGAIN, IDC_CLOSE,
                       IDC_PICTURE_QUALITY, IDC_FOLDER_PATH};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    HWND next = GetNextDlgTabItem(dialog, GetDlgItem(dialog, order[i]), FALSE);
    EXPECT_EQ(GetDlgCtrlID(next), order[i + 1]) << "after " << order[i];
  }
}

TEST_F(DialogTest, SystemMenuEndsWithTheAboutEntry) {
  // FALSE asks for the window's own copy of the menu; TRUE would put the standard menu back and
  // lose the added entry.
  HMENU menu = GetSystemMenu(dialog_.hwnd(), FALSE);
  const int count = GetMenuItemCount(menu);
  // The last two entries are read by position below, and a failed count is -1.
  ASSERT_GE(count, 2);
  MENUITEMINFOW separator{};
  separator.cbSize = sizeof separator;
  separator.fMask = MIIM_FTYPE;
  GetMenuItemInfoW(menu, count - 2, TRUE, &separator);
  EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
  wchar_t text[64] = L"";
  GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&About Quillfern...");
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
}

TEST_F(DialogTest, CreateFileRunsWithTheControlsAsTheyAre) {
  HWND dialog = dialog_.hwnd();
  // The folder reaches the run in UTF-8, whatever the code page.
  SetDlgItemTextW(dialog, IDC_FOLDER_PATH, L"C:\\F\u00e4lle \u0141 ");
  CheckDlgButton(dialog, IDC_INCLUDE_SUBDIRECTORIES, BST_CHECKED);
  Click(dialog, IDC_CREATE_FILE);
  ASSERT_EQ(calls_.size(), 1u);
  // U+00E4 becomes the bytes C3 A4 and U+0141 becomes C5 81. The space at the end must arrive too:
  // the path is not trimmed.
  EXPECT_EQ(calls_[0].folderPath, "C:\\F\xC3\xA4lle \xC5\x81 ");
  EXPECT_TRUE(calls_[0].includeSubdirectories);
  // Nothing above ticked this box, so it also shows that keep-going is on from the start.
  EXPECT_TRUE(calls_[0].keepGoing);
  EXPECT_EQ(dialog_.folderPath(), L"C:\\F\u00e4lle \u0141 ");
  EXPECT_EQ(dialog_.includeSubdirectories(), 1);

  // Both ticks reach the run as they are; the controls keep what they show.
  CheckDlgButton(dialog, IDC_INCLUDE_SUBDIRECTORIES, BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_KEEP_GOING, BST_UNCHECKED);
  SetDlgItemTextW(dialog, IDC_FOLDER_PATH, L"x");
  Click(dialog, IDC_CREATE_FILE);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].folderPath, "x");
  EXPECT_FALSE(calls_[1].includeSubdirectories);
  EXPECT_FALSE(calls_[1].keepGoing);
  EXPECT_EQ(dialog_.keepGoing(), 0);
  EXPECT_EQ(Text(GetDlgItem(dialog, IDC_FOLDER_PATH)), L"x");
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_KEEP_GOING), BST_UNCHECKED);
}

TEST_F(DialogTest, CloseAndEscapeEndTheDialog) {
  Click(dialog_.hwnd(), IDC_CLOSE);
  EXPECT_TRUE(dialog_.ended());
  EXPECT_EQ(dialog_.result(), kCloseResult);

  // The first dialog has ended, so the second way out needs one of its own.
  CQuillfernDlg other(GetModuleHandleW(nullptr), RunBatch, &platform_);
  ASSERT_NE(other.Create(), nullptr);
  // What the dialog manager sends for Escape and the window's Close.
  SendMessageW(other.hwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(other.ended());
  EXPECT_EQ(other.result(), IDCANCEL);
  EXPECT_TRUE(calls_.empty());
}

// Seen in the about box while it is shown; it is then closed with "OK".
struct AboutBox {
  bool shown = false;
  std::wstring caption;
  std::vector<std::wstring> texts;
  RECT units{};
};
// A timer procedure gets no pointer from its caller, so the test leaves the address of its local
// AboutBox here. It must be set before the timer starts.
AboutBox* seen = nullptr;

// Called from the about box's own message loop, while the test is still waiting inside
// SendMessageW.
void CALLBACK CloseAboutBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = FindWindowW(L"#32770", L"About Quillfern");
  // The box is not up yet: the timer keeps running and looks again at the next tick.
  if (!box) return;
  KillTimer(nullptr, timer);
  seen->shown = true;
  seen->caption = Text(box);
  // Children come in the order of the dialog's template, which the test relies on when it picks
  // texts by index.
  for (HWND child = GetWindow(box, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    seen->texts.push_back(Text(child));
  }
  RECT client{};
  GetClientRect(box, &client);
  RECT unit{0, 0, 4, 8};
  MapDialogRect(box, &unit);
  seen->units = {0, 0, MulDiv(client.right, 4, unit.right),
                 MulDiv(client.bottom, 8, unit.bottom)};
  // Posted, so that this procedure returns before the box handles "OK" and closes.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(DialogTest, AboutEntryShowsTheAboutBox) {
  AboutBox about;
  seen = &about;
  // Without a window the system picks the timer's id itself and hands it to the procedure, which
  // stops the timer by it. The command sent next is 0x13, which has to be cut to 0x10 to match the
  // entry.
  SetTimer(nullptr, 0, 50, &CloseAboutBox);
  // The low four bits of a system command are the system's own.
  SendMessageW(dialog_.hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX | 0x3, 0);
  seen = nullptr;
  // Stops here if the box never came up, as the texts read below would then be missing.
  ASSERT_TRUE(about.shown);
  EXPECT_EQ(about.texts.size(), 4u);
  EXPECT_EQ(about.texts.at(1),
            L"Quillfern, Version " QUILLFERN_WIDE(QUILLFERN_VERSION));
  EXPECT_NE(about.texts.at(2).find(L"MIT"), std::wstring::npos);
  EXPECT_EQ(about.texts.at(3), L"OK");
  EXPECT_EQ(about.units.right, 170);
  EXPECT_EQ(about.units.bottom, 62);
  EXPECT_FALSE(dialog_.ended());
}

// The Help menu of the menu bar holds the About entry, which shows the
// about box as the system menu's does.
TEST_F(DialogTest, HelpMenuShowsTheAboutBox) {
  HMENU bar = GetMenu(dialog_.hwnd());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  wchar_t text[64] = L"";
  GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&Help");
  HMENU help = GetSubMenu(bar, 0);
  ASSERT_NE(help, nullptr);
  GetMenuStringW(help, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&About Quillfern...");
  EXPECT_EQ(GetMenuItemID(help, 0), static_cast<UINT>(IDM_ABOUTBOX));

  AboutBox about;
  seen = &about;
  SetTimer(nullptr, 0, 50, &CloseAboutBox);
  SendMessageW(dialog_.hwnd(), WM_COMMAND, MAKEWPARAM(IDM_ABOUTBOX, 0), 0);
  seen = nullptr;
  EXPECT_TRUE(about.shown);
  EXPECT_FALSE(dialog_.ended());
}

// The controls carry the Qt dialog's letters, and Alt with one reaches its
// control through the system's dialog keys.
TEST_F(DialogTest, AltWithALetterReachesEachControl) {
  HWND dialog = dialog_.hwnd();
  const std::pair<int, std::string_view> texts[] = {
      {IDC_STATIC, kFolderLabelText},
      {IDC_BROWSE, kBrowseText},
      {IDC_INCLUDE_SUBDIRECTORIES, kIncludeSubdirectoriesText},
      {IDC_KEEP_GOING, kKeepGoingText},
      {IDC_CREATE_FILE, kCreateFileText},
      {IDC_DRAW_PICTURES, kDrawPicturesText},
      {IDC_DRAW_ALL_AGAIN, kDrawAllAgainText},
      {IDC_CLOSE, kCloseText},
      {IDC_OPEN_REPORT, kOpenReportText},
      {IDC_OPEN_PICTURES_FOLDER, kOpenPicturesFolderText}};
  for (const auto& [id, text] : texts) {
    EXPECT_EQ(Text(GetDlgItem(dialog, id)),
              std::wstring(text.begin(), text.end()))
        << id;
  }
  const auto alt = [dialog](wchar_t letter) {
    MSG message{GetFocus(), WM_SYSCHAR, letter, 1 << 29, 0, {}};
    return IsDialogMessageW(dialog, &message);
  };
  EXPECT_TRUE(alt(L'i'));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBDIRECTORIES),
            BST_CHECKED);
  EXPECT_TRUE(alt(L'k'));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_KEEP_GOING), BST_UNCHECKED);
  EXPECT_TRUE(alt(L'c'));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0].includeSubdirectories);
  EXPECT_FALSE(calls_[0].keepGoing);
  // The label's letter goes to the folder box after it.
  EXPECT_TRUE(alt(L'f'));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_FOLDER_PATH));
}

// The longest outcomes are shown whole: the status line is as tall as its
// lines and the window grows for them, also when it is made narrower, and
// may not be made smaller than they need.
TEST_F(DialogTest, LongOutcomeIsShownWhole) {
  HWND dialog = dialog_.hwnd();
  result_.folder =
      "C:\\Fallakten 2024\\Abstammung\\Institut f\xC3\xBCr Rechtsmedizin";
  result_.scriptPath = result_.folder + "\\Rcommands.R";
  result_.total = 6;
  for (int i = 0; i < 6; ++i) {
    CaseOutcome rejected;
    rejected.path = "Case " + std::to_string(i) + " of the old series.kvr";
    rejected.rejection = {RejectReason::kUnexpectedEnd, 120 + i};
    result_.cases.push_back(rejected);
  }
  RECT before{};
  GetWindowRect(dialog, &before);
  SetDlgItemTextW(dialog, IDC_FOLDER_PATH, L"C:\\cases");
  Click(dialog, IDC_CREATE_FILE);
  HWND status = GetDlgItem(dialog, IDC_STATUS_LINE);
  const auto shownWhole = [&] {
    const std::wstring text = Text(status);
    RECT area{};
    GetClientRect(status, &area);
    HDC context = GetDC(status);
    HGDIOBJ old = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(
                                            status, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, area.right, 0};
    DrawTextW(context, text.c_str(), -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(context, old);
    ReleaseDC(status, context);
    RECT client{}, line{}, below{};
    GetClientRect(dialog, &client);
    GetWindowRect(status, &line);
    GetWindowRect(GetDlgItem(dialog, IDC_OPEN_REPORT), &below);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&below), 2);
    EXPECT_GE(text.size(), 200u);
    EXPECT_GE(area.bottom, needed.bottom) << text;
    EXPECT_LE(below.bottom, client.bottom);
    EXPECT_GE(below.top - (line.bottom - line.top), 0);
  };
  shownWhole();
  RECT after{};
  GetWindowRect(dialog, &after);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  // Narrower: more lines, a taller window.
  SetWindowPos(dialog, nullptr, 0, 0, before.right - before.left - 1,
               after.bottom - after.top, SWP_NOMOVE | SWP_NOZORDER);
  shownWhole();
  MINMAXINFO limits{};
  SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_GT(limits.ptMinTrackSize.y, before.bottom - before.top);
}

// Whether anything but the dialog's background shows where "control" now
// lies: its frame and text were drawn there, not erased over.
bool DrawnWhereItIs(HWND control) {
  RECT area{};
  GetClientRect(control, &area);
  HDC context = GetDC(control);
  const COLORREF background = GetSysColor(COLOR_BTNFACE);
  bool drawn = false;
  for (int y = 0; y < area.bottom && !drawn; ++y) {
    for (int x = 0; x < area.right && !drawn; ++x) {
      const COLORREF pixel = GetPixel(context, x, y);
      drawn = pixel != CLR_INVALID && pixel != background;
    }
  }
  ReleaseDC(control, context);
  return drawn;
}

// Enlarged, the window draws every control in its new place, without
// waiting for each to get the focus; it can be minimised and maximised.
TEST_F(DialogTest, EnlargedWindowDrawsEveryControl) {
  HWND dialog = dialog_.hwnd();
  ShowWindow(dialog, SW_SHOW);
  const auto settle = [dialog] {
    UpdateWindow(dialog);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  };
  settle();
  const int moved[] = {IDC_BROWSE, IDC_CLOSE, IDC_OPEN_REPORT,
                       IDC_OPEN_PICTURES_FOLDER, IDC_PICTURE_QUALITY};
  for (int id : moved)
    EXPECT_TRUE(DrawnWhereItIs(GetDlgItem(dialog, id))) << id;
  RECT frame{};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + 90,
               frame.bottom - frame.top + 40, SWP_NOMOVE | SWP_NOZORDER);
  settle();
  for (int id : moved)
    EXPECT_TRUE(DrawnWhereItIs(GetDlgItem(dialog, id))) << id;

  ShowWindow(dialog, SW_MAXIMIZE);
  settle();
  EXPECT_TRUE(IsZoomed(dialog));
  for (int id : moved)
    EXPECT_TRUE(DrawnWhereItIs(GetDlgItem(dialog, id))) << id;
  ShowWindow(dialog, SW_MINIMIZE);
  settle();
  EXPECT_TRUE(IsIconic(dialog));
  ShowWindow(dialog, SW_RESTORE);
  settle();
  EXPECT_FALSE(IsIconic(dialog));
}

TEST(StartFolderTest, TheFirstArgumentIsTheFolder) {
  EXPECT_EQ(FolderFromCommandLine(L"quillfern.exe"), L"");
  EXPECT_EQ(FolderFromCommandLine(L"\"C:\\Program Files\\Quillfern\\"
                                  L"quillfern.exe\" \"D:\\Saker \u00d8\""),
            L"D:\\Saker \u00d8");
  EXPECT_EQ(FolderFromCommandLine(L"q.exe C:\\cases more"), L"C:\\cases");
  EXPECT_EQ(FolderFromCommandLine(nullptr), L"");
}

TEST(StartFolderTest, TheDialogStartsWithItInTheFolderBox) {
  FakePlatform platform;
  CQuillfernDlg dialog(GetModuleHandleW(nullptr), RunBatch, &platform);
  dialog.SetStartFolder(L"D:\\Saker \u00d8");
  ASSERT_NE(dialog.Create(), nullptr);
  EXPECT_EQ(Text(GetDlgItem(dialog.hwnd(), IDC_FOLDER_PATH)),
            L"D:\\Saker \u00d8");
  EXPECT_EQ(dialog.folderPath(), L"D:\\Saker \u00d8");
}

}  // namespace
}  // namespace quillfern
