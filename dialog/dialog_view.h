// What the dialogs' flow asks of the window it runs in. The Qt and the
// Win32 dialog each carry these requests out on their own controls; the
// flow's tests give a fake. Messages, the save prompt and opening files go
// through the platform operations, which the batch run shares.
#ifndef QUILLFERN_DIALOG_DIALOG_VIEW_H_
#define QUILLFERN_DIALOG_DIALOG_VIEW_H_

#include <string>

#include "driver/draw_outcome.h"

namespace quillfern {

// Every request but Wake comes on the thread that runs the window.
class DialogView {
 public:
  virtual ~DialogView() = default;

  // The line under the buttons that says what became of the last run;
  // "\n" between its lines; empty clears it.
  virtual void SetStatusLine(const std::string& text) = 0;
  virtual void EnableOpenReport(bool enabled) = 0;
  virtual void EnableOpenPicturesFolder(bool enabled) = 0;

  // While busy the dialog takes no input of its own; the progress window,
  // shown between the two calls, is the only window that does. Until the
  // first ShowProgress it says that the pictures are being looked at
  // (ProgressStartText).
  virtual void ShowProgressWindow(int expectedPictures) = 0;
  virtual void ShowProgress(const DrawProgress& progress) = 0;
  // Also gives the keyboard back to the dialog.
  virtual void CloseProgressWindow() = 0;

  // Handles the window's events until EndEventLoop is called from within
  // it, or the application is ending.
  virtual void RunEventLoop() = 0;
  virtual void EndEventLoop() = 0;

  // From any thread: has the window's thread call DialogFlow::Awake soon,
  // from its event loop. Never waits.
  virtual void Wake() = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_DIALOG_DIALOG_VIEW_H_
