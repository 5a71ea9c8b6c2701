#include "win/quillfern_dlg.h"

#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "casefile/path_bytes.h"
#include "report/html_report.h"
#include "report/run_summary.h"
#include "win/about_dlg.h"
#include "win/draw_progress_dlg.h"
#include "win/resource.h"
#include "win/win32_platform_operations.h"

namespace quillfern {

namespace {

RECT ChildRect(HWND dialog, int id) {
  RECT rect{};
  HWND child = GetDlgItem(dialog, id);
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void MoveChild(HWND dialog, int id, const RECT& rect) {
  MoveWindow(GetDlgItem(dialog, id), rect.left, rect.top,
             rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

std::wstring ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)),
                    L'\0');
  const int length =
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()) + 1);
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return text;
}

// Releases a COM interface when it goes.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

}  // namespace

CQuillfernDlg::CQuillfernDlg(HINSTANCE instance, BatchRunner runBatch,
                             PlatformOperations* platform,
                             PictureDrawer* drawer)
    : instance_(instance),
      runBatch_(std::move(runBatch)),
      platform_(platform),
      drawer_(drawer),
      appIcon_(LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME))) {
  if (!platform_) {
    ownPlatform_ = std::make_unique<Win32PlatformOperations>();
    platform_ = ownPlatform_.get();
  }
  if (!drawer_) {
    ownDrawer_ = std::make_unique<RPictureDrawer>();
    drawer_ = ownDrawer_.get();
  }
}

CQuillfernDlg::~CQuillfernDlg() {
  if (hwnd_ && !modal_) DestroyWindow(hwnd_);
}

INT_PTR CQuillfernDlg::DoModal(HWND owner) {
  modal_ = true;
  return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_QUILLFERN_DIALOG),
                         owner, &CQuillfernDlg::DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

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
      OnSize(LOWORD(lParam));
      return FALSE;
    case WM_GETMINMAXINFO:
      if (laidOut_) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = minimumSize_.cx;
        info->ptMinTrackSize.y = minimumSize_.cy;
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CREATE_FILE:
          if (HIWORD(wParam) == BN_CLICKED) OnCreateFile();
          return TRUE;
        case IDC_DRAW_PICTURES:
          if (HIWORD(wParam) == BN_CLICKED) OnDrawPictures();
          return TRUE;
        case IDC_OPEN_REPORT:
          if (HIWORD(wParam) == BN_CLICKED) OnOpenReport();
          return TRUE;
        case IDC_CLOSE:
          if (HIWORD(wParam) == BN_CLICKED) End(kCloseResult);
          return TRUE;
        case IDC_BROWSE:
          if (HIWORD(wParam) == BN_CLICKED) OnBrowse();
          return TRUE;
        // The system's own handling of the dialog keys: Escape (and the
        // window's Close) cancels, Enter away from a button confirms; both
        // end the dialog and so the program.
        case IDOK:
        case IDCANCEL:
          End(LOWORD(wParam));
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

BOOL CQuillfernDlg::OnInitDialog() {
  folderPath_.clear();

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

  if (auto* own = dynamic_cast<Win32PlatformOperations*>(platform_))
    own->set_owner(hwnd_);

  RECT window{};
  GetWindowRect(hwnd_, &window);
  minimumSize_ = {window.right - window.left, window.bottom - window.top};
  RECT client{};
  GetClientRect(hwnd_, &client);
  clientWidth_ = client.right;
  folderBox_ = ChildRect(hwnd_, IDC_FOLDER_PATH);
  folderLabelBox_ = ChildRect(hwnd_, IDC_STATIC);
  browseBox_ = ChildRect(hwnd_, IDC_BROWSE);
  closeBox_ = ChildRect(hwnd_, IDC_CLOSE);
  statusBox_ = ChildRect(hwnd_, IDC_STATUS_LINE);
  openReportBox_ = ChildRect(hwnd_, IDC_OPEN_REPORT);
  laidOut_ = true;

  folderLabel_ = L"Folder path";
  UpdateData(false);
  return TRUE;  // the system puts the focus on the first tab stop
}

void CQuillfernDlg::UpdateData(bool saveAndValidate) {
  // The label is the only control without an identifier.
  if (saveAndValidate) {
    folderPath_ = ControlText(hwnd_, IDC_FOLDER_PATH);
    folderLabel_ = ControlText(hwnd_, IDC_STATIC);
    includeSubdirectories_ =
        IsDlgButtonChecked(hwnd_, IDC_INCLUDE_SUBDIRECTORIES) == BST_CHECKED
            ? 1
            : 0;
    keepGoing_ = IsDlgButtonChecked(hwnd_, IDC_KEEP_GOING) == BST_CHECKED;
  } else {
    SetDlgItemTextW(hwnd_, IDC_FOLDER_PATH, folderPath_.c_str());
    SetDlgItemTextW(hwnd_, IDC_STATIC, folderLabel_.c_str());
    CheckDlgButton(hwnd_, IDC_INCLUDE_SUBDIRECTORIES,
                   includeSubdirectories_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd_, IDC_KEEP_GOING,
                   keepGoing_ ? BST_CHECKED : BST_UNCHECKED);
  }
}

bool CQuillfernDlg::OnSysCommand(WPARAM command) {
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
  CAboutDlg::DoModal(instance_, hwnd_);
  return true;
}

bool CQuillfernDlg::OnPaint() {
  if (!IsIconic(hwnd_)) return false;
  PAINTSTRUCT paint;
  HDC context = BeginPaint(hwnd_, &paint);
  SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  RECT client;
  GetClientRect(hwnd_, &client);
  const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(context, x, y, appIcon_);
  EndPaint(hwnd_, &paint);
  return true;
}

BatchResult CQuillfernDlg::RunBatchFromControls(bool openScript) {
  UpdateData(true);
  const std::string folderPath = AnsiFromWide(folderPath_);
  // The save prompt opens where the script of this case folder went last
  // time; for another case folder, in that folder, so that a script made
  // for other cases is not overwritten unawares.
  platform_->SetSaveFolder(folderPath == lastCaseFolder_ ? lastScriptFolder_
                                                         : folderPath);
  BatchOptions options;
  options.keepGoing = keepGoing_ != 0;
  options.openScript = openScript;
  // The run keeps the dialog busy until it is over; the controls keep what
  // they show.
  BatchResult result =
      runBatch_(folderPath, includeSubdirectories_ != 0, *platform_, options);
  if (result.status == BatchStatus::kScriptNotWritable ||
      result.status == BatchStatus::kFolderNotListable) {
    platform_->ShowMessage(result.error);
  }
  if (result.status == BatchStatus::kDone && !result.scriptPath.empty()) {
    lastCaseFolder_ = folderPath;
    lastScriptFolder_ =
        BytesFromPath(PathFromBytes(result.scriptPath).parent_path());
  }
  return result;
}

bool CQuillfernDlg::Report(const BatchResult& batch, const DrawResult* draw) {
  std::string text = RunSummary(batch, draw);
  reportPath_.clear();
  if (batch.status == BatchStatus::kDone && !batch.scriptPath.empty()) {
    const std::string reportPath = ReportPathFor(batch.scriptPath);
    std::string error;
    if (WriteReport(reportPath, batch, draw, &error)) {
      reportPath_ = reportPath;
    } else {
      text += "\r\nThe report could not be written: " + error;
    }
  }
  SetDlgItemTextW(hwnd_, IDC_STATUS_LINE, WideFromAnsi(text).c_str());
  EnableWindow(GetDlgItem(hwnd_, IDC_OPEN_REPORT), !reportPath_.empty());
  return !reportPath_.empty();
}

void CQuillfernDlg::OnCreateFile() {
  if (busy_) return;
  const BatchResult result = RunBatchFromControls(true);
  if (result.status == BatchStatus::kNoFolder ||
      result.status == BatchStatus::kCancelled)
    return;  // no run took place
  Report(result, nullptr);
}

void CQuillfernDlg::OnDrawPictures() {
  if (busy_) return;
  const BatchResult batch = RunBatchFromControls(false);
  if (batch.status == BatchStatus::kNoFolder ||
      batch.status == BatchStatus::kCancelled)
    return;
  // The report is there while R draws, so that a run that never ends
  // still leaves it beside the script.
  Report(batch, nullptr);
  if (batch.status != BatchStatus::kDone || batch.scriptPath.empty()) return;
  const DrawResult draw =
      DrawWithProgress(batch.scriptPath, ExpectedPictureCount(batch));
  const bool reported = Report(batch, &draw);
  HandOverDrawing(draw, reported, reportPath_, *platform_);
}

DrawResult CQuillfernDlg::DrawWithProgress(const std::string& scriptPath,
                                           int expectedPictures) {
  std::atomic<bool> cancel{false};
  CDrawProgressDlg progress(instance_, expectedPictures, &cancel);
  HWND window = progress.Create(hwnd_);
  busy_ = true;
  // The progress window is modal in effect: the dialog takes no input
  // until R has ended.
  EnableWindow(hwnd_, FALSE);

  DrawResult result;
  std::atomic<bool> finished{false};
  const DWORD uiThread = GetCurrentThreadId();
  std::thread worker([&] {
    result = drawer_->Draw(
        scriptPath, expectedPictures,
        [&progress](const DrawProgress& report) { progress.Post(report); },
        cancel);
    finished = true;
    // Wakes the loop below.
    PostThreadMessageW(uiThread, WM_NULL, 0, 0);
  });

  bool quit = false;
  WPARAM quitCode = 0;
  MSG message;
  while (!finished) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // The program is ending: R is stopped rather than waited for, and
      // the request to end is passed on once the run is over.
      quit = got == 0;
      quitCode = message.wParam;
      cancel = true;
      break;
    }
    if (window && IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  worker.join();

  EnableWindow(hwnd_, TRUE);
  busy_ = false;
  if (window) DestroyWindow(window);
  SetActiveWindow(hwnd_);
  SetFocus(GetDlgItem(hwnd_, IDC_DRAW_PICTURES));
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return result;
}

void CQuillfernDlg::OnOpenReport() {
  if (!reportPath_.empty()) platform_->OpenDocument(reportPath_);
}

void CQuillfernDlg::OnBrowse() {
  Released<IFileOpenDialog> picker;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr,
                              CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker.p))))
    return;
  FILEOPENDIALOGOPTIONS options = 0;
  picker.p->GetOptions(&options);
  picker.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FILEMUSTEXIST |
                       FOS_FORCEFILESYSTEM);
  // A cancelled picker leaves the folder box as it is, so that a path typed
  // there is not lost.
  if (picker.p->Show(hwnd_) != S_OK) return;
  Released<IShellItemArray> items;
  if (FAILED(picker.p->GetResults(&items.p))) return;
  DWORD count = 0;
  items.p->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    Released<IShellItem> item;
    PWSTR path = nullptr;
    if (SUCCEEDED(items.p->GetItemAt(i, &item.p)) &&
        SUCCEEDED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      folderPath_ = path;
      CoTaskMemFree(path);
    }
  }
  // Only the folder box is refreshed: a tick set since the last run stays.
  SetDlgItemTextW(hwnd_, IDC_FOLDER_PATH, folderPath_.c_str());
}

void CQuillfernDlg::OnSize(int clientWidth) {
  if (!laidOut_) return;
  // The folder box, its label and the status line stretch; the buttons on
  // the right keep their distance from the right edge.
  const int grow = std::max(clientWidth - clientWidth_, 0);
  const auto widen = [this, grow](int id, RECT rect) {
    rect.right += grow;
    MoveChild(hwnd_, id, rect);
  };
  const auto shift = [this, grow](int id, RECT rect) {
    OffsetRect(&rect, grow, 0);
    MoveChild(hwnd_, id, rect);
  };
  widen(IDC_FOLDER_PATH, folderBox_);
  widen(IDC_STATIC, folderLabelBox_);
  widen(IDC_STATUS_LINE, statusBox_);
  shift(IDC_BROWSE, browseBox_);
  shift(IDC_CLOSE, closeBox_);
  shift(IDC_OPEN_REPORT, openReportBox_);
}

void CQuillfernDlg::End(INT_PTR result) {
  ended_ = true;
  result_ = result;
  if (modal_) {
    EndDialog(hwnd_, result);
  } else {
    DestroyWindow(hwnd_);
  }
}

}  // namespace quillfern
