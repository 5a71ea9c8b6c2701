// The main dialog on the Windows user interface: the folder, the subfolder
// and keep-going ticks, "Create file", "Draw pictures", "Draw all again",
// the status line, "Open report" and "Open pictures folder"; "Browse..."
// picks the folder, a folder dropped on the window fills the folder box,
// and the system menu's About entry shows the about box. What the buttons do is the flow's
// (dialog/dialog_flow.h); this class runs the dialog resource, hands its
// events to the flow and carries out what the flow asks of the window.
#ifndef QUILLFERN_WIN_QUILLFERN_DLG_H_
#define QUILLFERN_WIN_QUILLFERN_DLG_H_

#include <windows.h>

#include <memory>
#include <string>

#include "dialog/dialog_flow.h"
#include "dialog/dialog_view.h"
#include "win/dialog_layout.h"

namespace quillfern {

class CDrawProgressDlg;

class CQuillfernDlg : private DialogView {
 public:
  // The batch run reaches the user through "platform"; when it is null the
  // dialog uses message boxes and the save dialog of the system. "Draw
  // pictures" draws through "drawer", R when it is null. A given "platform"
  // or "drawer" must outlive the dialog.
  explicit CQuillfernDlg(HINSTANCE instance, BatchRunner runBatch = RunBatch,
                         PlatformOperations* platform = nullptr,
                         PictureDrawer* drawer = nullptr);
  ~CQuillfernDlg() override;

  CQuillfernDlg(const CQuillfernDlg&) = delete;
  CQuillfernDlg& operator=(const CQuillfernDlg&) = delete;

  // The folder the dialog starts with in its folder box, as if picked;
  // before DoModal or Create.
  void SetStartFolder(std::wstring folder) { startFolder_ = std::move(folder); }

  // Shows the dialog modally; returns its result when it has closed.
  INT_PTR DoModal(HWND owner = nullptr);

  // Makes the dialog without a loop of its own, for tests that drive it
  // with messages. The dialog window goes with the object, or when it ends;
  // result() then tells how it ended.
  HWND Create(HWND owner = nullptr);
  HWND hwnd() const { return hwnd_; }
  bool ended() const { return ended_; }
  INT_PTR result() const { return result_; }

  // The stored values, as last exchanged with the controls.
  std::wstring folderPath() const;
  const std::wstring& folderLabel() const { return folderLabel_; }
  int includeSubdirectories() const { return flow_.includeSubdirectories(); }
  int keepGoing() const { return flow_.keepGoing(); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnCommand(int id);

  BOOL OnInitDialog();
  bool OnSysCommand(WPARAM command);
  bool OnPaint();
  void OnBrowse();
  void OnDropFiles(HDROP drop);
  void End(INT_PTR result);
  // Shows the status line's text in the lines that fit its width.
  void FitStatusLine();

  // Copies the controls into the stored values (true) or the stored values
  // into the controls (false).
  void UpdateData(bool saveAndValidate);

  // DialogView. While R draws, the thread's messages go round in
  // RunEventLoop; news of the drawing thread comes as a posted message.
  void RunEventLoop() override;
  void EndEventLoop() override { loopEnded_ = true; }
  void Wake() override;
  void ShowProgressWindow(int expectedPictures) override;
  void ShowProgress(const DrawProgress& progress) override;
  void CloseProgressWindow() override;
  void SetStatusLine(const std::string& text) override;
  void EnableOpenReport(bool enabled) override;
  void EnableOpenPicturesFolder(bool enabled) override;

  HINSTANCE instance_;
  std::unique_ptr<PlatformOperations> ownPlatform_;
  std::unique_ptr<PictureDrawer> ownDrawer_;
  DialogFlow flow_;
  std::unique_ptr<CDrawProgressDlg> progress_;  // while R draws
  bool loopEnded_ = false;

  HWND hwnd_ = nullptr;
  bool modal_ = false;
  bool ended_ = false;
  INT_PTR result_ = 0;

  std::wstring folderLabel_;
  std::wstring startFolder_;
  bool growing_ = false;       // while the window grows for the status line
  std::string statusText_;     // the whole of it, as the flow gave it
  std::wstring statusTip_;     // the tip's text; lives as long as the tip
  HWND statusTipWindow_ = nullptr;
  HICON appIcon_;
  DialogLayout layout_;
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_QUILLFERN_DLG_H_
