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
#include "drawing/picture_drawer.h"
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
  // The folder box now shows "text" (typed, picked or dropped there): when
  // that is no longer the folder of the last run, clears the status line
  // and what it offered to open, which belonged to that run. The folder
  // itself is taken, as ever, when a command starts.
  void OnFolderChanged(const std::string& text);
  void SetIncludeSubdirectories(bool include) {
    includeSubdirectories_ = include;
  }
  void SetKeepGoing(bool keepGoing) { keepGoing_ = keepGoing; }
  // How "Draw pictures" draws: "Screen" until another is chosen, and for
  // as long as the dialog is open; each picture sized to its labels.
  PictureQuality pictureQuality() const { return pictureQuality_; }
  void SetPictureQuality(PictureQuality quality) { pictureQuality_ = quality; }

  // True while a command runs; commands given meanwhile are ignored.
  bool busy() const { return busy_; }
  // The report that "Open report" opens; empty before the first run and
  // after a run that wrote none.
  const std::string& reportPath() const { return reportPath_; }
  // The folder that "Open pictures folder" opens: after a drawing run that
  // left pictures, the one folder they all lie in, else the case folder;
  // empty otherwise.
  const std::string& picturesFolder() const { return picturesFolder_; }

  // The buttons. Each returns when its run is over. "Draw all again" draws
  // every picture, also those that are current. What cannot be opened
  // (no program is set up for it) is said in the status line, with its
  // path.
  void OnCreateFile();
  void OnDrawPictures();
  void OnDrawAllAgain();
  void OnOpenReport();
  void OnOpenPicturesFolder();
  // The system's opener said, after it was handed "path" (the script, the
  // report or the pictures folder), that it could not open it: said in the
  // status line as when it refused at once.
  void OnNotOpened(const std::string& path);
  // The progress window's Cancel: ends R.
  void OnCancelDrawing();
  // The window's answer to DialogView::Wake.
  void Awake();

 private:
  // The batch run both commands start with; its errors shown.
  BatchResult RunBatchFromValues(bool draw);
  void Draw(bool redraw);
  // Writes the run's report beside its script and shows the status line.
  // True when the report was written.
  bool Report(const BatchResult& batch, const DrawResult* draw);
  DrawResult DrawWithProgress(const BatchResult& batch, bool redraw);
  // Shows "text" as the status line of the run in "folder".
  void ShowStatus(std::string text);
  // Adds to the status line that "what" at "path" could not be opened.
  void SayNotOpened(const char* what, const std::string& path);
  // Forgets the last run: its status line and what it offered to open.
  void ClearRun();

  DialogView& view_;
  PlatformOperations& platform_;
  PictureDrawer& drawer_;
  BatchRunner runBatch_;

  std::string folderPath_;
  bool includeSubdirectories_ = false;
  bool keepGoing_ = true;
  PictureQuality pictureQuality_ = PictureQuality::kScreen;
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
  std::string picturesFolder_;
  std::string scriptPath_;  // of the last run that wrote one
  // The status line as the last run left it, and the folder of that run;
  // "statusShown_" is false once it was cleared.
  std::string status_;
  std::string statusFolder_;
  bool statusShown_ = false;
};

}  // namespace quillfern

#endif  // QUILLFERN_DIALOG_DIALOG_FLOW_H_
