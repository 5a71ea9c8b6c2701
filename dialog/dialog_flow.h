// The flow of the main dialog, written once for the Qt and the Win32
// dialog: the dialog's values, what "Create file" and "Draw pictures" do in
// which order, where the save prompt opens, what the status line says, and
// what follows a drawing run. The dialogs build the controls, copy them
// into the flow before each command and carry out what it asks of them
// (DialogView).
#ifndef QUILLFERN_DIALOG_DIALOG_FLOW_H_
#define QUILLFERN_DIALOG_DIALOG_FLOW_H_

#include <functional>
#include <string>
#include <string_view>

#include "batch/batch_run.h"
#include "batch/platform_operations.h"
#include "dialog/dialog_view.h"
#include "draw/drawing_run.h"
#include "report/provenance.h"

namespace quillfern {

class DrawingThread;

// What the commands run: RunBatch in the program, a recorder in tests.
using BatchRunner = std::function<BatchResult(
    const std::string& folderPath, bool includeSubdirectories,
    PlatformOperations& platform, const BatchOptions& options)>;

// The result a dialog ends with when "Close" is clicked.
inline constexpr int kCloseResult = 5;

// The message before the save prompt of "Draw pictures", which, unlike
// "Create file", runs the script itself.
inline constexpr std::string_view kDrawPicturesInformation =
    "This will create an R-script for all Kestrova files in the selected "
    "directory and run it in R, which draws every pedigree picture.\n\n"
    "When R has finished, the report of the run opens.";

class DialogFlow {
 public:
  // "view", "platform" and "drawer" must outlive the flow. The drawer is
  // called on a thread of its own.
  DialogFlow(DialogView& view, PlatformOperations& platform,
             PictureDrawer& drawer, BatchRunner runBatch = RunBatch);
  ~DialogFlow();

  DialogFlow(const DialogFlow&) = delete;
  DialogFlow& operator=(const DialogFlow&) = delete;

  // The dialog's values. Every dialog starts with an empty folder, the
  // subfolders left out and "Keep going" ticked; nothing is kept between
  // dialogs. The folder is used exactly as given.
  const std::string& folderPath() const { return folderPath_; }
  bool includeSubdirectories() const { return includeSubdirectories_; }
  bool keepGoing() const { return keepGoing_; }
  void SetFolderPath(std::string folderPath) {
    folderPath_ = std::move(folderPath);
  }
  void SetIncludeSubdirectories(bool include) {
    includeSubdirectories_ = include;
  }
  void SetKeepGoing(bool keepGoing) { keepGoing_ = keepGoing; }

  // True while a command runs; commands given meanwhile are ignored.
  bool busy() const { return busy_; }
  // The report that "Open report" opens; empty before the first run and
  // after a run that wrote none.
  const std::string& reportPath() const { return reportPath_; }

  // The buttons. Each returns when its run is over.
  void OnCreateFile();
  void OnDrawPictures();
  void OnOpenReport();
  // The progress window's Cancel: ends R.
  void OnCancelDrawing();
  // The window's answer to DialogView::Wake.
  void Awake();

 private:
  // The batch run both commands start with; its errors shown.
  BatchResult RunBatchFromValues(bool draw);
  // Writes the run's report beside its script and shows the status line.
  // True when the report was written.
  bool Report(const BatchResult& batch, const DrawResult* draw);
  DrawResult DrawWithProgress(const BatchResult& batch);

  DialogView& view_;
  PlatformOperations& platform_;
  PictureDrawer& drawer_;
  BatchRunner runBatch_;

  std::string folderPath_;
  bool includeSubdirectories_ = false;
  bool keepGoing_ = true;
  bool busy_ = false;
  DrawingThread* drawing_ = nullptr;  // while R draws
  // Where the run's pictures come from, for its report; begun as the run
  // starts.
  RunProvenance provenance_;

  // The folder of the last saved script and the case folder it was made
  // from, for where the next save prompt opens. Kept for this dialog only,
  // never stored.
  std::string lastCaseFolder_;
  std::string lastScriptFolder_;
  std::string reportPath_;
};

}  // namespace quillfern

#endif  // QUILLFERN_DIALOG_DIALOG_FLOW_H_
