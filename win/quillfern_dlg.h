// The main dialog: the folder, the subfolder and keep-going ticks, "Create
// file" that runs a batch with them, "Draw pictures" that also has R draw
// the script's pictures, and a status line with the report of the last run;
// "Browse..." picks the folder and the system menu's About entry shows the
// about box.
#ifndef QUILLFERN_WIN_QUILLFERN_DLG_H_
#define QUILLFERN_WIN_QUILLFERN_DLG_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "batch/batch_run.h"
#include "batch/platform_operations.h"
#include "draw/drawing_run.h"

namespace quillfern {

// The result the dialog ends with when "Close" is clicked.
inline constexpr int kCloseResult = 5;

// What "Create file" calls; RunBatch in the program, a recorder in tests.
using BatchRunner = std::function<BatchResult(
    const std::string& folderPath, bool includeSubdirectories,
    PlatformOperations& platform, const BatchOptions& options)>;

class CQuillfernDlg {
 public:
  // The batch run reaches the user through "platform"; when it is null the
  // dialog uses message boxes and the save dialog of the system. "Draw
  // pictures" draws through "drawer", R when it is null. A given "platform"
  // or "drawer" must outlive the dialog; "drawer" is called on a thread of
  // its own.
  explicit CQuillfernDlg(HINSTANCE instance, BatchRunner runBatch = RunBatch,
                         PlatformOperations* platform = nullptr,
                         PictureDrawer* drawer = nullptr);
  ~CQuillfernDlg();

  CQuillfernDlg(const CQuillfernDlg&) = delete;
  CQuillfernDlg& operator=(const CQuillfernDlg&) = delete;

  // Shows the dialog modally; returns its result when it has closed.
  INT_PTR DoModal(HWND owner = nullptr);

  // Makes the dialog without a loop of its own, for tests that drive it
  // with messages. The dialog window goes with the object, or when it ends;
  // result() then tells how it ended.
  HWND Create(HWND owner = nullptr);
  HWND hwnd() const { return hwnd_; }
  bool ended() const { return ended_; }
  INT_PTR result() const { return result_; }

  // The stored values, as last exchanged with the controls. The folder is
  // kept as the system gives it and converted for the batch run only.
  const std::wstring& folderPath() const { return folderPath_; }
  const std::wstring& folderLabel() const { return folderLabel_; }
  int includeSubdirectories() const { return includeSubdirectories_; }
  int keepGoing() const { return keepGoing_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  BOOL OnInitDialog();
  bool OnSysCommand(WPARAM command);
  bool OnPaint();
  void OnCreateFile();
  void OnDrawPictures();
  void OnOpenReport();
  void OnBrowse();
  void OnSize(int clientWidth);
  void End(INT_PTR result);

  // Copies the controls into the stored values (true) or the stored values
  // into the controls (false).
  void UpdateData(bool saveAndValidate);

  // The batch run both commands start with: the stored values from the
  // controls, the save prompt's folder, the run, its errors shown.
  BatchResult RunBatchFromControls(bool openScript);
  // Writes the run's report beside its script and shows the status line.
  // True when the report was written.
  bool Report(const BatchResult& batch, const DrawResult* draw);
  // Runs the drawer on a thread of its own while a progress window shows
  // how far it is and offers Cancel; the dialog takes no input meanwhile.
  DrawResult DrawWithProgress(const std::string& scriptPath,
                              int expectedPictures);

  HINSTANCE instance_;
  BatchRunner runBatch_;
  std::unique_ptr<PlatformOperations> ownPlatform_;
  PlatformOperations* platform_;
  std::unique_ptr<PictureDrawer> ownDrawer_;
  PictureDrawer* drawer_;
  bool busy_ = false;

  // The folder of the last saved script and the case folder it was made
  // from, for where the next save prompt opens; the report that the status
  // line names. Kept for this dialog only, never stored.
  std::string lastCaseFolder_;
  std::string lastScriptFolder_;
  std::string reportPath_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
  bool ended_ = false;
  INT_PTR result_ = 0;

  std::wstring folderPath_;
  std::wstring folderLabel_;
  int includeSubdirectories_ = 0;
  int keepGoing_ = 1;
  HICON appIcon_;

  // The layout as the resource made it, in pixels, for stretching the
  // folder box when the window is resized.
  bool laidOut_ = false;
  SIZE minimumSize_{};
  int clientWidth_ = 0;
  RECT folderBox_{};
  RECT folderLabelBox_{};
  RECT browseBox_{};
  RECT closeBox_{};
  RECT statusBox_{};
  RECT openReportBox_{};
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_QUILLFERN_DLG_H_
