#include "win/quillfern_dlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "dialog/control_texts.h"
#include "drawing/batch_drawing.h"
#include "win/about_dlg.h"
#include "win/draw_progress_dlg.h"
#include "win/resource.h"
#include "win/win32_platform_operations.h"

namespace quillfern {

namespace {

// Posted to the dialog when the flow has news from the drawing thread.
constexpr UINT kWakeMessage = WM_APP + 2;

}  // namespace

// A platform or drawer passed in is borrowed and must outlive the dialog; for a null one the
// dialog makes and owns its own. flow_ takes references to them, so ownPlatform_ and ownDrawer_
// have to be declared ahead of it, as members are initialised in order of declaration. The icon
// from LoadIconW is shared and needs no release.
CQuillfernDlg::CQuillfernDlg(HINSTANCE instance, BatchRunner runBatch,
                             PlatformOperations* platform,
                             PictureDrawer* drawer)
    : instance_(instance),
      ownPlatform_(platform ? nullptr
                            : std::make_unique<Win32PlatformOperations>()),
      ownDrawer_(drawer ? nullptr : std::make_unique<BatchPictureDrawer>()),
      flow_(*this, platform ? *platform : *ownPlatform_,
            drawer ? *drawer : *ownDrawer_, std::move(runBatch)),
      appIcon_(LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

// A modal window is left to DialogBoxParamW, which destroys it before returning.
CQuillfernDlg::~CQuillfernDlg() {
  if (hwnd_ && !modal_) DestroyWindow(hwnd_);
}

// Blocks until End is called and returns the result given there. modal_ is set first because End
// reads it while this call is still running.
INT_PTR CQuillfernDlg::DoModal(HWND owner) {
  modal_ = true;
  return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_QUILLFERN_DIALOG),
                         owner, &CQuillfernDlg::DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

// OnInitDialog has already run when this returns; the caller's own message loop then has to serve
// the window.
HWND CQuillfernDlg::Create(HWND owner) {
  modal_ = false;
  return CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_QUILLFERN_DIALOG),
                            owner, &CQuillfernDlg::DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CQuillfernDlg::DialogProc(HWND dialog, UINT message,
                                           WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CQuillfernDlg*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    self->hwnd_ = dialog;
    return self->OnInitDialog();
  }
  auto* self =
      reinterpret_cast<CQuillfernDlg*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;  // messages of the window's creation
  // The object is used again after this call, so no handler may delete it.
  const INT_PTR handled = self->HandleMessage(message, wParam, lParam);
  if (message == WM_NCDESTROY) self->hwnd_ = nullptr;
  return handled;
}

INT_PTR CQuillfernDlg::HandleMessage(UINT message, WPARAM wParam,
                                     LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      return OnSysCommand(wParam);
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      // One of the messages whose answer is the dialog procedure's result.
      return reinterpret_cast<INT_PTR>(appIcon_);
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) return FALSE;
      layout_.Stretch(LOWORD(lParam), HIWORD(lParam));
      FitStatusLine();
      return FALSE;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_GETMINMAXINFO:
      return layout_.Limit(reinterpret_cast<MINMAXINFO*>(lParam));
    case kWakeMessage:
      flow_.Awake();
      return TRUE;
    case WM_COMMAND:
      // The system's own handling of the dialog keys: Escape (and the
      // window's Close) cancels, Enter away from a button confirms; both
      // end the dialog and so the program.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        End(LOWORD(wParam));
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_FOLDER_PATH && HIWORD(wParam) == EN_CHANGE) {
        flow_.OnFolderChanged(
            AnsiFromWide(ControlText(hwnd_, IDC_FOLDER_PATH)));
        return TRUE;
      }
      return HIWORD(wParam) == BN_CLICKED && OnCommand(LOWORD(wParam));
  }
  return FALSE;
}

bool CQuillfernDlg::OnCommand(int id) {
  switch (id) {
    case IDC_CREATE_FILE:
      UpdateData(true);
      flow_.OnCreateFile();
      return true;
    case IDC_DRAW_PICTURES:
      UpdateData(true);
      flow_.OnDrawPictures();
      return true;
    case IDC_DRAW_ALL_AGAIN:
      UpdateData(true);
      flow_.OnDrawAllAgain();
      return true;
    case IDC_OPEN_REPORT:
      flow_.OnOpenReport();
      return true;
    case IDC_OPEN_PICTURES_FOLDER:
      flow_.OnOpenPicturesFolder();
      return true;
    case IDC_CLOSE:
      End(kCloseResult);
      return true;
    case IDC_BROWSE:
      OnBrowse();
      return true;
    case IDM_ABOUTBOX:  // the Help menu's entry
      CAboutDlg::DoModal(instance_, hwnd_);
      return true;
  }
  return false;
}

BOOL CQuillfernDlg::OnInitDialog() {
  if (HMENU systemMenu = GetSystemMenu(hwnd_, FALSE)) {
    wchar_t about[256] = L"";
    LoadStringW(instance_, IDS_ABOUTBOX, about, 256);
    if (about[0] != L'\0') {
      AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(appIcon_));
  if (auto* own = dynamic_cast<Win32PlatformOperations*>(ownPlatform_.get()))
    own->set_owner(hwnd_);
  layout_.Remember(hwnd_);

  // The whole status line as a tip, for when it had to be shortened.
  statusTipWindow_ = CreateWindowExW(
      WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
      nullptr, instance_, nullptr);
  if (statusTipWindow_) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(hwnd_, IDC_STATUS_LINE));
    tool.lpszText = statusTip_.data();
    SendMessageW(statusTipWindow_, TTM_ADDTOOLW, 0,
                 reinterpret_cast<LPARAM>(&tool));
    SendMessageW(statusTipWindow_, TTM_SETMAXTIPWIDTH, 0, 600);
  }

  for (const PictureQuality quality : kPictureQualities) {
    const std::string_view label = PictureQualityLabel(quality);
    SendDlgItemMessageW(hwnd_, IDC_PICTURE_QUALITY, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(
                            std::wstring(label.begin(), label.end()).c_str()));
  }

  folderLabel_ = WideFromAnsi(std::string(kFolderLabelText));
  UpdateData(false);
  // A folder given on the command line, as a pick in the folder picker.
  if (!startFolder_.empty()) {
    flow_.SetFolderPath(AnsiFromWide(startFolder_));
    SetDlgItemTextW(hwnd_, IDC_FOLDER_PATH, startFolder_.c_str());
  }
  return TRUE;  // the system puts the focus on the first tab stop, the folder
}

std::wstring CQuillfernDlg::folderPath() const {
  // Kept as UTF-8 by the flow; shown as the system's UTF-16.
  return WideFromAnsi(flow_.folderPath());
}

void CQuillfernDlg::UpdateData(bool saveAndValidate) {
  // The label is the only control without an identifier.
  if (saveAndValidate) {
    flow_.SetFolderPath(AnsiFromWide(ControlText(hwnd_, IDC_FOLDER_PATH)));
    folderLabel_ = ControlText(hwnd_, IDC_STATIC);
    flow_.SetIncludeSubdirectories(
        IsDlgButtonChecked(hwnd_, IDC_INCLUDE_SUBDIRECTORIES) == BST_CHECKED);
    flow_.SetKeepGoing(IsDlgButtonChecked(hwnd_, IDC_KEEP_GOING) ==
                       BST_CHECKED);
    const LRESULT chosen =
        SendDlgItemMessageW(hwnd_, IDC_PICTURE_QUALITY, CB_GETCURSEL, 0, 0);
    // With nothing selected the answer is CB_ERR, which is -1, and the flow keeps its earlier
    // quality.
    if (chosen >= 0 &&
        chosen < static_cast<LRESULT>(std::size(kPictureQualities)))
      flow_.SetPictureQuality(kPictureQualities[chosen]);
  } else {
    SetDlgItemTextW(hwnd_, IDC_FOLDER_PATH, folderPath().c_str());
    SetDlgItemTextW(hwnd_, IDC_STATIC, folderLabel_.c_str());
    CheckDlgButton(hwnd_, IDC_INCLUDE_SUBDIRECTORIES,
                   flow_.includeSubdirectories() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd_, IDC_KEEP_GOING,
                   flow_.keepGoing() ? BST_CHECKED : BST_UNCHECKED);
    for (std::size_t i = 0; i < std::size(kPictureQualities); ++i) {
      if (kPictureQualities[i] == flow_.pictureQuality())
        SendDlgItemMessageW(hwnd_, IDC_PICTURE_QUALITY, CB_SETCURSEL, i, 0);
    }
  }
}

bool CQuillfernDlg::OnSysCommand(WPARAM command) {
  // The system uses the low four bits of the command for itself, so they are masked off: 0xF012
  // compares as 0xF010. IDM_ABOUTBOX must have those bits clear to match.
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
  CAboutDlg::DoModal(instance_, hwnd_);
  return true;
}

// Draws the icon while the window is minimised; otherwise false leaves painting to the system.
bool CQuillfernDlg::OnPaint() {
  if (!IsIconic(hwnd_)) return false;
  PAINTSTRUCT paint;
  HDC context = BeginPaint(hwnd_, &paint);
  SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  RECT client;
  GetClientRect(hwnd_, &client);
  // Adding one rounds an odd gap up: a width of 41 with a 32 pixel icon gives (41 - 32 + 1) / 2 =
  // 5.
  const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(context, x, y, appIcon_);
  EndPaint(hwnd_, &paint);
  return true;
}

void CQuillfernDlg::OnBrowse() {
  // A cancelled picker leaves the folder box as it is, so that a path typed
  // there is not lost.
  const std::optional<std::wstring> folder = PickFolder(hwnd_);
  if (!folder) return;
  flow_.SetFolderPath(AnsiFromWide(*folder));
  // Only the folder box is refreshed: a tick set since the last run stays.
  SetDlgItemTextW(hwnd_, IDC_FOLDER_PATH, folder->c_str());
}

// Ignores a drop while the flow is busy, a drop of several items and anything that is not an
// existing folder.
void CQuillfernDlg::OnDropFiles(HDROP drop) {
  // One folder, as if typed; the folder is taken when a command starts.
  if (!flow_.busy() && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    // The length leaves out the terminating null, which the call still writes: a path of 8
    // characters needs a buffer of 9 and is then cut back to 8.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    path.resize(length);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      SetDlgItemTextW(hwnd_, IDC_FOLDER_PATH, path.c_str());
  }
  // Frees the drop's memory, for ignored drops too.
  DragFinish(drop);
}

// The result is stored before the window goes, since DestroyWindow sends its messages before it
// returns. EndDialog merely marks the dialog as ended, and DoModal returns later.
void CQuillfernDlg::End(INT_PTR result) {
  ended_ = true;
  result_ = result;
  if (modal_) {
    EndDialog(hwnd_, result);
  } else {
    DestroyWindow(hwnd_);
  }
}

void CQuillfernDlg::SetStatusLine(const std::string& text) {
  statusText_ = text;
  FitStatusLine();
  if (statusTipWindow_) {
    std::string lines;
    // Turns each line feed into a carriage return and line feed for the tip, so "a\nb" becomes
    // "a\r\nb".
    for (const char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    statusTip_ = WideFromAnsi(lines);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(hwnd_, IDC_STATUS_LINE));
    tool.lpszText = statusTip_.data();
    SendMessageW(statusTipWindow_, TTM_UPDATETIPTEXTW, 0,
                 reinterpret_cast<LPARAM>(&tool));
  }
}

void CQuillfernDlg::FitStatusLine() {
  if (!hwnd_) return;
  HWND line = GetDlgItem(hwnd_, IDC_STATUS_LINE);
  const std::wstring text = FittedText(line, statusText_, true);
  SetWindowTextW(line, text.c_str());
  // Every line of the outcome is shown: the window grows by what the lines
  // need beyond the status line's first height, and may not be made
  // smaller than that.
  RECT area{};
  GetClientRect(line, &area);
  int needed = 0;
  if (!text.empty()) {
    HDC context = GetDC(line);
    HGDIOBJ old = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(
                                            line, WM_GETFONT, 0, 0)));
    RECT measured{0, 0, std::max<LONG>(area.right, 1), 0};
    DrawTextW(context, text.c_str(), -1, &measured,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(context, old);
    ReleaseDC(line, context);
    needed = measured.bottom;
  }
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int lacking = layout_.NeedStatusHeight(needed, client.bottom);
  if (lacking > 0 && !growing_ && !IsZoomed(hwnd_) && !IsIconic(hwnd_)) {
    RECT window{};
    GetWindowRect(hwnd_, &window);
    growing_ = true;
    SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + lacking,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    growing_ = false;
  }
}

void CQuillfernDlg::EnableOpenReport(bool enabled) {
  EnableWindow(GetDlgItem(hwnd_, IDC_OPEN_REPORT), enabled);
}

void CQuillfernDlg::EnableOpenPicturesFolder(bool enabled) {
  EnableWindow(GetDlgItem(hwnd_, IDC_OPEN_PICTURES_FOLDER), enabled);
}

void CQuillfernDlg::ShowProgressWindow(int expectedPictures) {
  // The callback holds a bare pointer to this dialog, which is sound because the dialog owns the
  // progress window.
  progress_ = std::make_unique<CDrawProgressDlg>(
      instance_, expectedPictures, [this] { flow_.OnCancelDrawing(); });
  progress_->Create(hwnd_);
  // The progress window is modal in effect: the dialog takes no input
  // until R has ended.
  EnableWindow(hwnd_, FALSE);
}

void CQuillfernDlg::ShowProgress(const DrawProgress& progress) {
  if (progress_) progress_->Show(progress);
}

void CQuillfernDlg::CloseProgressWindow() {
  // Enabled before the progress window goes: with its owner still disabled, Windows could activate
  // another program's window instead. The focus also needs an enabled window.
  EnableWindow(hwnd_, TRUE);
  progress_.reset();
  SetActiveWindow(hwnd_);
  SetFocus(GetDlgItem(hwnd_, IDC_DRAW_PICTURES));
}

void CQuillfernDlg::RunEventLoop() {
  // Cleared first, or the end of an earlier run would stop this loop at once.
  loopEnded_ = false;
  if (progress_) progress_->RunMessageLoop(loopEnded_);
}

void CQuillfernDlg::Wake() {
  // From the drawing thread: the flow is called on the dialog's thread.
  PostMessageW(hwnd_, kWakeMessage, 0, 0);
}

}  // namespace quillfern
