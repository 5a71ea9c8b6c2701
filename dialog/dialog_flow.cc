#include "dialog/dialog_flow.h"

#include <utility>

#include "batch/folder_listing.h"
#include "dialog/drawing_thread.h"
#include "os/path_bytes.h"
#include "report/after_run.h"
#include "report/html_report.h"
#include "report/run_summary.h"

namespace quillfern {

namespace {

// Clears "busy" however the command ends.
class BusyWhile {
 public:
  explicit BusyWhile(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyWhile() { busy_ = false; }
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  bool& busy_;
};

// A run that never started: the folder box was empty or the save prompt
// was cancelled. The status line and the report stay as they were.
bool NoRun(const BatchResult& batch) {
  return batch.status == BatchStatus::kNoFolder ||
         batch.status == BatchStatus::kCancelled;
}

// Where a drawing run's pictures are: the one folder they all lie in, or,
// when they are spread over several (subfolders, DVI cases), the case
// folder. Empty when the run left no picture.
std::string PicturesFolderOf(const BatchResult& batch, const DrawResult& draw) {
  std::string folder;
  bool several = false;
  std::size_t index = 0;
  for (const CaseOutcome& outcome : batch.cases) {
    for (const ExpectedPicture& picture : outcome.pictures) {
      const bool drawn =
          index < draw.pictures.size() && draw.pictures[index].drawn;
      ++index;
      if (!drawn) continue;
      if (folder.empty()) {
        folder = picture.folder;
      } else if (picture.folder != folder) {
        several = true;
      }
    }
  }
  if (folder.empty()) return {};
  return several ? batch.folder : folder;
}

}  // namespace

DialogFlow::DialogFlow(DialogView& view, PlatformOperations& platform,
                       PictureDrawer& drawer, BatchRunner runBatch)
    : view_(view),
      platform_(platform),
      drawer_(drawer),
      runBatch_(std::move(runBatch)) {}

DialogFlow::~DialogFlow() = default;

BatchResult DialogFlow::RunBatchFromValues(bool draw) {
  provenance_ = BeginProvenance(
      std::string(draw ? "\"Draw pictures\"" : "\"Create file\"") +
      " in the dialog; folder \"" + folderPath_ +
      "\"; include subdirectories: " + (includeSubdirectories_ ? "yes" : "no") +
      "; keep going when R cannot draw a pedigree: " +
      (keepGoing_ ? "yes" : "no"));
  // The save prompt opens where the script of this case folder went last
  // time; for another case folder, in that folder, so that a script made
  // for other cases is not overwritten unawares.
  platform_.SetSaveFolder(folderPath_ == lastCaseFolder_ ? lastScriptFolder_
                                                         : folderPath_);
  BatchOptions options;
  options.keepGoing = keepGoing_;
  // A drawing run opens its report instead of the script.
  options.openScript = !draw;
  if (draw) options.information = std::string(kDrawPicturesInformation);
  BatchResult result =
      runBatch_(folderPath_, includeSubdirectories_, platform_, options);
  if (result.status == BatchStatus::kScriptNotWritable ||
      result.status == BatchStatus::kFolderNotListable) {
    platform_.ShowMessage(result.error, MessageSeverity::kError);
  }
  if (result.status == BatchStatus::kDone && !result.scriptPath.empty()) {
    scriptPath_ = result.scriptPath;
    lastCaseFolder_ = folderPath_;
    lastScriptFolder_ =
        BytesFromPath(PathFromBytes(result.scriptPath).parent_path());
  }
  return result;
}

bool DialogFlow::Report(const BatchResult& batch, const DrawResult* draw) {
  // Where nothing converted in the folder, its subfolders may hold what
  // the user meant.
  const std::size_t caseFilesBelow = NothingConverted(batch) &&
                                             !batch.includeSubdirectories &&
                                             batch.status == BatchStatus::kDone
                                         ? CaseFilesInSubfolders(batch.folder)
                                         : 0;
  std::string text = RunSummary(batch, draw, caseFilesBelow);
  reportPath_.clear();
  picturesFolder_ = draw ? PicturesFolderOf(batch, *draw) : std::string();
  if (batch.status == BatchStatus::kDone && !batch.scriptPath.empty()) {
    const std::string reportPath = ReportPathFor(batch.scriptPath);
    AfterRunRequest request;
    request.reportPath = reportPath;
    const AfterRun after = RecordRun(batch, draw, request, &provenance_);
    if (after.reportWritten) {
      reportPath_ = reportPath;
    } else {
      text += "\nThe report could not be written: " + after.reportError;
    }
  }
  ShowStatus(std::move(text));
  view_.EnableOpenReport(!reportPath_.empty());
  view_.EnableOpenPicturesFolder(!picturesFolder_.empty());
  return !reportPath_.empty();
}

void DialogFlow::ShowStatus(std::string text) {
  status_ = std::move(text);
  statusFolder_ = folderPath_;
  statusShown_ = true;
  view_.SetStatusLine(status_);
}

void DialogFlow::SayNotOpened(const char* what, const std::string& path) {
  std::string line = std::string(what) + " \"" + path +
                     "\" could not be opened: no program is set up to open "
                     "it.";
  view_.SetStatusLine(status_.empty() ? line : status_ + "\n" + line);
}

void DialogFlow::ClearRun() {
  status_.clear();
  statusShown_ = false;
  reportPath_.clear();
  picturesFolder_.clear();
  view_.SetStatusLine("");
  view_.EnableOpenReport(false);
  view_.EnableOpenPicturesFolder(false);
}

void DialogFlow::OnFolderChanged(const std::string& text) {
  if (statusShown_ && text != statusFolder_) ClearRun();
}

void DialogFlow::OnCreateFile() {
  if (busy_) return;
  BusyWhile busy(busy_);
  const BatchResult batch = RunBatchFromValues(false);
  if (NoRun(batch)) return;
  Report(batch, nullptr);
  if (batch.scriptNotOpened) SayNotOpened("The script", batch.scriptPath);
}

void DialogFlow::OnDrawPictures() { Draw(false); }

void DialogFlow::OnDrawAllAgain() { Draw(true); }

void DialogFlow::Draw(bool redraw) {
  if (busy_) return;
  BusyWhile busy(busy_);
  const BatchResult batch = RunBatchFromValues(true);
  if (NoRun(batch)) return;
  // The report is there while R draws, so that a run that never ends
  // still leaves it beside the script.
  Report(batch, nullptr);
  if (batch.status != BatchStatus::kDone || batch.scriptPath.empty()) return;
  // A script without one converted case has nothing for R to draw; the
  // status line says why and points to the report.
  if (NothingConverted(batch)) return;
  const DrawResult draw = DrawWithProgress(batch, redraw);
  const bool reported = Report(batch, &draw);
  if (!HandOverDrawing(draw, reported, reportPath_, platform_))
    SayNotOpened("The report", reportPath_);
}

DrawResult DialogFlow::DrawWithProgress(const BatchResult& batch,
                                        bool redraw) {
  view_.ShowProgressWindow(ExpectedPictureCount(batch));
  drawer_.ChoosePictures(PictureChoice{pictureQuality_, true});
  DrawingThread drawing(drawer_, batch, redraw, [this] { view_.Wake(); });
  drawing_ = &drawing;
  view_.RunEventLoop();
  drawing_ = nullptr;
  // The loop ends early only when the application is ending: R is stopped
  // rather than waited for.
  if (!drawing.TakeNews().finished) drawing.Cancel();
  DrawResult result = drawing.Join();
  view_.CloseProgressWindow();
  return result;
}

void DialogFlow::Awake() {
  if (drawing_ == nullptr) return;
  const DrawingThread::News news = drawing_->TakeNews();
  if (news.progress) view_.ShowProgress(*news.progress);
  if (news.finished) view_.EndEventLoop();
}

void DialogFlow::OnNotOpened(const std::string& path) {
  if (path.empty()) return;
  const char* what = "The file";
  if (path == reportPath_) {
    what = "The report";
  } else if (path == picturesFolder_) {
    what = "The pictures folder";
  } else if (path == scriptPath_) {
    what = "The script";
  }
  SayNotOpened(what, path);
}

void DialogFlow::OnCancelDrawing() {
  if (drawing_ != nullptr) drawing_->Cancel();
}

void DialogFlow::OnOpenReport() {
  if (reportPath_.empty() || busy_) return;
  if (!platform_.OpenDocument(reportPath_))
    SayNotOpened("The report", reportPath_);
}

void DialogFlow::OnOpenPicturesFolder() {
  if (picturesFolder_.empty() || busy_) return;
  if (!platform_.OpenDocument(picturesFolder_))
    SayNotOpened("The pictures folder", picturesFolder_);
}

}  // namespace quillfern
