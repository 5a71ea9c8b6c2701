/*
 * Runs a modal box from a dialog template; its procedure keeps no state and ends the box with the
 * identifier of the button pressed.
 */
#include "win/about_dlg.h"

#include "win/resource.h"

namespace quillfern {

void CAboutDlg::DoModal(HINSTANCE instance, HWND owner) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner,
                  &CAboutDlg::DialogProc, 0);
}

INT_PTR CALLBACK CAboutDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                       LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;  // focus on "OK", the default button
    case WM_COMMAND:
      // Esc arrives as IDCANCEL even when the box has no such button.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace quillfern
