// The window shown while R draws: pictures done of pictures expected (and
// those left alone), the case file and the picture being drawn, each
// shortened in the middle to fit, and Cancel.
#ifndef QUILLFERN_WIN_DRAW_PROGRESS_DLG_H_
#define QUILLFERN_WIN_DRAW_PROGRESS_DLG_H_

#include <windows.h>

#include <functional>

#include "driver/draw_outcome.h"

namespace quillfern {

class CDrawProgressDlg {
 public:
  // "onCancel" is called once, when the user asks R to stop (Cancel,
  // Escape or the window's close button); the window stays until it is
  // destroyed with the object.
  CDrawProgressDlg(HINSTANCE instance, int expectedPictures,
                   std::function<void()> onCancel);
  ~CDrawProgressDlg();

  CDrawProgressDlg(const CDrawProgressDlg&) = delete;
  CDrawProgressDlg& operator=(const CDrawProgressDlg&) = delete;

  // Makes the window, modeless, over the middle of "owner".
  HWND Create(HWND owner);
  HWND hwnd() const { return hwnd_; }

  void Show(const DrawProgress& progress);

  // Handles the thread's messages, keys for the window included, until
  // "ended" is set by one of them or the program is asked to end; that
  // request is then passed on, to be seen once R has stopped.
  void RunMessageLoop(const bool& ended);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  void OnCancel();

  HINSTANCE instance_;
  int expected_;
  std::function<void()> onCancel_;
  HWND hwnd_ = nullptr;
  bool cancelling_ = false;
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_DRAW_PROGRESS_DLG_H_
