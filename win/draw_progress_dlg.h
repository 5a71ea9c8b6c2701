// The window shown while R draws: pictures done of pictures expected, the
// picture being drawn, and Cancel.
#ifndef QUILLFERN_WIN_DRAW_PROGRESS_DLG_H_
#define QUILLFERN_WIN_DRAW_PROGRESS_DLG_H_

#include <windows.h>

#include <atomic>
#include <mutex>

#include "draw/drawing_run.h"

namespace quillfern {

class CDrawProgressDlg {
 public:
  // "cancel" is set when the user asks R to stop; it must outlive the
  // window.
  CDrawProgressDlg(HINSTANCE instance, int expectedPictures,
                   std::atomic<bool>* cancel);
  ~CDrawProgressDlg();

  CDrawProgressDlg(const CDrawProgressDlg&) = delete;
  CDrawProgressDlg& operator=(const CDrawProgressDlg&) = delete;

  // Makes the window, modeless, over "owner".
  HWND Create(HWND owner);
  HWND hwnd() const { return hwnd_; }

  // Called from any thread: the window shows the latest report when its
  // thread next handles messages.
  void Post(const DrawProgress& progress);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  void Show(const DrawProgress& progress);
  void OnCancel();

  HINSTANCE instance_;
  int expected_;
  std::atomic<bool>* cancel_;
  HWND hwnd_ = nullptr;
  bool cancelling_ = false;

  // The latest report of the drawing thread, and whether a message for it
  // is on its way: reports that come faster than the window shows them
  // replace each other instead of piling up.
  std::mutex mutex_;
  DrawProgress latest_;
  bool posted_ = false;
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_DRAW_PROGRESS_DLG_H_
