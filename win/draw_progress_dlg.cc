#include "win/draw_progress_dlg.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "dialog/control_texts.h"
#include "dialog/progress_text.h"
#include "win/resource.h"
#include "win/win32_platform_operations.h"

namespace quillfern {

namespace {

void SetFitted(HWND dialog, int id, const std::string& text) {
  HWND control = GetDlgItem(dialog, id);
  SetWindowTextW(control, FittedText(control, text, false).c_str());
}

}  // namespace

CDrawProgressDlg::CDrawProgressDlg(HINSTANCE instance, int expectedPictures,
                                   std::function<void()> onCancel)
    : instance_(instance),
      expected_(std::max(expectedPictures, 0)),
      onCancel_(std::move(onCancel)) {}

// Destroying the window sends WM_NCDESTROY to DialogProc while the object still exists. If the
// window went earlier, say with its owner, hwnd_ is already null and nothing is destroyed twice.
CDrawProgressDlg::~CDrawProgressDlg() {
  if (hwnd_) DestroyWindow(hwnd_);
}

HWND CDrawProgressDlg::Create(HWND owner) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
  return CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_DRAW_PROGRESS),
                            owner, &CDrawProgressDlg::DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CDrawProgressDlg::DialogProc(HWND dialog, UINT message,
                                              WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDrawProgressDlg*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    self->hwnd_ = dialog;
    // The title as the Qt dialog's, with the program's name.
    SetWindowTextW(dialog,
                   WideFromAnsi(std::string(kProgressWindowTitle)).c_str());
    SetDlgItemTextW(dialog, IDC_PROGRESS_COUNT,
                    WideFromAnsi(ProgressStartText(self->expected_)).c_str());
    SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0,
                        self->expected_);
    // Over the middle of the dialog that started it.
    if (HWND owner = GetWindow(dialog, GW_OWNER)) {
      RECT outer{}, inner{};
      GetWindowRect(owner, &outer);
      GetWindowRect(dialog, &inner);
      const int width = inner.right - inner.left;
      const int height = inner.bottom - inner.top;
      SetWindowPos(dialog, nullptr, (outer.left + outer.right - width) / 2,
                   std::max(0L, (outer.top + outer.bottom - height) / 2), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;  // focus on Cancel, the only tab stop
  }
  auto* self =
      reinterpret_cast<CDrawProgressDlg*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // Cancel, Escape and the window's close button.
      if (LOWORD(wParam) == IDCANCEL) {
        self->OnCancel();
        return TRUE;
      }
      return FALSE;
    case WM_NCDESTROY:
      self->hwnd_ = nullptr;
      return FALSE;
  }
  return FALSE;
}

void CDrawProgressDlg::Show(const DrawProgress& progress) {
  if (cancelling_ || hwnd_ == nullptr) return;
  // The count comes from R's output, so it is held inside the bar's range.
  const int expected = std::max(progress.expected, progress.done);
  // The range changes before the position, since the bar clamps a position to its range: for 7
  // done of 5 expected, both become 7.
  if (expected != expected_) {
    expected_ = expected;
    SendDlgItemMessageW(hwnd_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, expected);
  }
  SendDlgItemMessageW(hwnd_, IDC_PROGRESS_BAR, PBM_SETPOS,
                      static_cast<WPARAM>(std::max(progress.done, 0)), 0);
  DrawProgress shown = progress;
  shown.expected = expected;
  SetDlgItemTextW(hwnd_, IDC_PROGRESS_COUNT,
                  WideFromAnsi(ProgressCountText(shown)).c_str());
  const std::string picture = ProgressPictureText(progress);
  // An empty text leaves the previous case and picture in view.
  if (!picture.empty()) {
    SetFitted(hwnd_, IDC_PROGRESS_CASE, progress.caseFile);
    SetFitted(hwnd_, IDC_PROGRESS_PICTURE, picture);
  }
}

void CDrawProgressDlg::RunMessageLoop(const bool& ended) {
  MSG message;
  while (!ended) {
    // Takes messages for all the thread's windows, the main dialog's included. "ended" is looked
    // at between messages, so setting it without one does not wake the loop.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // IsDialogMessageW dispatches what it handles itself; dispatching again would deliver the
    // message twice.
    if (hwnd_ && IsDialogMessageW(hwnd_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void CDrawProgressDlg::OnCancel() {
  // Asked once; the window stays until R has ended and whoever made it
  // destroys it.
  if (cancelling_) return;
  cancelling_ = true;
  SetDlgItemTextW(hwnd_, IDC_PROGRESS_PICTURE, L"Stopping R...");
  EnableWindow(GetDlgItem(hwnd_, IDCANCEL), FALSE);
  if (onCancel_) onCancel_();
}

}  // namespace quillfern
