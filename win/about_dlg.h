// The about box: the icon, the version and the rights notice, closed with
// "OK".
#ifndef QUILLFERN_WIN_ABOUT_DLG_H_
#define QUILLFERN_WIN_ABOUT_DLG_H_

#include <windows.h>

namespace quillfern {

class CAboutDlg {
 public:
  // Shows the box modally over "owner"; returns when it is closed.
  static void DoModal(HINSTANCE instance, HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                     LPARAM lParam);
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_ABOUT_DLG_H_
