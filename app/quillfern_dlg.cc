#include "app/quillfern_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <thread>

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/dialog_units.h"
#include "app/draw_progress_dlg.h"
#include "app/qt_platform_operations.h"
#include "app/system_menu.h"
#include "casefile/path_bytes.h"
#include "report/html_report.h"
#include "report/run_summary.h"

namespace quillfern {

namespace {

// The dialog's client area in dialog units; it may grow wider, never
// smaller.
constexpr int kDialogWidth = 275;
constexpr int kDialogHeight = 102;

}  // namespace

CQuillfernDlg::CQuillfernDlg(QWidget* parent, BatchRunner runBatch,
                             PlatformOperations* platform,
                             PictureDrawer* drawer)
    : QDialog(parent),
      runBatch_(std::move(runBatch)),
      platform_(platform),
      drawer_(drawer) {
  if (platform_ == nullptr) {
    ownPlatform_ = std::make_unique<QtPlatformOperations>(this);
    platform_ = ownPlatform_.get();
  }
  if (drawer_ == nullptr) {
    ownDrawer_ = std::make_unique<RPictureDrawer>();
    drawer_ = ownDrawer_.get();
  }

  // A top-level window of its own (in the task bar) with a caption, a
  // close button and a sizing border, but no minimise or maximise box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Quillfern"));
  setWindowIcon(ApplicationIcon());

  // Created in tab order. No button is the default button: Enter clicks
  // the button that has the focus.
  createFileButton_ = new QPushButton(QStringLiteral("Create file"), this);
  createFileButton_->setObjectName(kCreateFileId);
  drawPicturesButton_ = new QPushButton(QStringLiteral("Draw pictures"), this);
  drawPicturesButton_->setObjectName(kDrawPicturesId);
  closeButton_ = new QPushButton(QStringLiteral("Close"), this);
  closeButton_->setObjectName(kCloseId);
  folderPathEdit_ = new QLineEdit(this);
  folderPathEdit_->setObjectName(kFolderPathId);
  browseButton_ = new QPushButton(QStringLiteral("Browse..."), this);
  browseButton_->setObjectName(kBrowseId);
  folderLabelText_ = new QLabel(this);
  folderLabelText_->setObjectName(kFolderLabelName);
  folderLabelText_->setBuddy(folderPathEdit_);
  includeSubdirectoriesBox_ =
      new QCheckBox(QStringLiteral("Include subdirectories"), this);
  includeSubdirectoriesBox_->setObjectName(kIncludeSubdirectoriesId);
  keepGoingBox_ = new QCheckBox(
      QStringLiteral("Keep going when R cannot draw a pedigree"), this);
  keepGoingBox_->setObjectName(kKeepGoingId);
  statusLine_ = new QLabel(this);
  statusLine_->setObjectName(kStatusLineId);
  // Paths and folder names are shown as they are, never as markup; the
  // text can be selected and copied.
  statusLine_->setTextFormat(Qt::PlainText);
  statusLine_->setWordWrap(true);
  statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  openReportButton_ = new QPushButton(QStringLiteral("Open report"), this);
  openReportButton_->setObjectName(kOpenReportId);
  openReportButton_->setEnabled(false);
  setTabOrder(createFileButton_, drawPicturesButton_);
  setTabOrder(drawPicturesButton_, closeButton_);
  setTabOrder(closeButton_, folderPathEdit_);
  setTabOrder(folderPathEdit_, browseButton_);
  setTabOrder(browseButton_, includeSubdirectoriesBox_);
  setTabOrder(includeSubdirectoriesBox_, keepGoingBox_);
  setTabOrder(keepGoingBox_, openReportButton_);

  connect(createFileButton_, &QPushButton::clicked, this,
          &CQuillfernDlg::OnCreateFile);
  connect(drawPicturesButton_, &QPushButton::clicked, this,
          &CQuillfernDlg::OnDrawPictures);
  connect(openReportButton_, &QPushButton::clicked, this,
          &CQuillfernDlg::OnOpenReport);
  connect(closeButton_, &QPushButton::clicked, this,
          [this] { done(kCloseResult); });
  connect(browseButton_, &QPushButton::clicked, this, &CQuillfernDlg::OnBrowse);

  aboutAction_ = new QAction(QStringLiteral("&About Quillfern..."), this);
  aboutAction_->setObjectName(kAboutActionId);
  connect(aboutAction_, &QAction::triggered, this, &CQuillfernDlg::OnAbout);
  if (!AppendToSystemMenu(this, aboutAction_->text())) {
    // No system menu to extend: the entry is offered by a right click
    // anywhere in the dialog outside the folder box.
    addAction(aboutAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }

  const DialogUnits units(font());
  const QSize size = units.ToPixels(kDialogWidth, kDialogHeight);
  setMinimumSize(size);
  // Only the width may change: taller would add nothing but empty space.
  setMaximumHeight(size.height());
  resize(size);
  PlaceControls();

  folderPath_.clear();
  folderLabel_ = QStringLiteral("Folder path");
  UpdateData(false);
  createFileButton_->setFocus();
}

CQuillfernDlg::~CQuillfernDlg() = default;

void CQuillfernDlg::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    folderPath_ = folderPathEdit_->text();
    folderLabel_ = folderLabelText_->text();
    includeSubdirectories_ = includeSubdirectoriesBox_->isChecked();
    keepGoing_ = keepGoingBox_->isChecked();
  } else {
    folderPathEdit_->setText(folderPath_);
    folderLabelText_->setText(folderLabel_);
    includeSubdirectoriesBox_->setChecked(includeSubdirectories_);
    keepGoingBox_->setChecked(keepGoing_);
  }
}

void CQuillfernDlg::PlaceControls() {
  const DialogUnits units(font());
  // What the window has grown beyond its first width goes to the folder
  // box, its label and the status line; the buttons on the right keep
  // their places at the right edge.
  const int extra = std::max(0, width() - units.ToPixelsX(kDialogWidth));
  const auto widen = [extra](QRect rect) {
    rect.setWidth(rect.width() + extra);
    return rect;
  };
  const auto right = [extra](QRect rect) { return rect.translated(extra, 0); };
  // A tick box's text never clips, whatever the font's shapes.
  const auto tick = [](QRect rect, const QWidget* box) {
    rect.setWidth(std::max(rect.width(), box->sizeHint().width()));
    return rect;
  };
  folderLabelText_->setGeometry(widen(units.ToPixels(7, 7, 185, 8)));
  folderPathEdit_->setGeometry(widen(units.ToPixels(7, 18, 206, 14)));
  browseButton_->setGeometry(right(units.ToPixels(218, 17, 50, 14)));
  const QRect include =
      tick(units.ToPixels(7, 37, 86, 10), includeSubdirectoriesBox_);
  includeSubdirectoriesBox_->setGeometry(include);
  QRect keepGoing = tick(units.ToPixels(100, 37, 168, 10), keepGoingBox_);
  keepGoing.moveLeft(
      std::max(keepGoing.left(), include.right() + units.ToPixelsX(7)));
  keepGoingBox_->setGeometry(keepGoing);
  createFileButton_->setGeometry(units.ToPixels(7, 52, 50, 14));
  drawPicturesButton_->setGeometry(units.ToPixels(63, 52, 56, 14));
  closeButton_->setGeometry(right(units.ToPixels(218, 52, 50, 14)));
  statusLine_->setGeometry(widen(units.ToPixels(7, 71, 206, 26)));
  openReportButton_->setGeometry(right(units.ToPixels(218, 71, 50, 14)));
}

void CQuillfernDlg::keyPressEvent(QKeyEvent* event) {
  // Enter clicks the focused button (the dialog's own handling); anywhere
  // else it ends the dialog like OK, as the dialog keys always have.
  const bool enter =
      event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier &&
      !qobject_cast<QPushButton*>(focusWidget())) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CQuillfernDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceControls();
}

bool CQuillfernDlg::nativeEvent(const QByteArray& eventType, void* message,
                                qintptr* result) {
  if (IsAboutSystemCommand(eventType, message)) {
    aboutAction_->trigger();
    *result = 0;
    return true;
  }
  return QDialog::nativeEvent(eventType, message, result);
}

BatchResult CQuillfernDlg::RunBatchFromControls(bool openScript) {
  UpdateData(true);
  const std::string folderPath = FromQString(folderPath_);
  // The save prompt opens where the script of this case folder went last
  // time; for another case folder, in that folder, so that a script made
  // for other cases is not overwritten unawares.
  platform_->SetSaveFolder(folderPath == lastCaseFolder_ ? lastScriptFolder_
                                                         : folderPath);
  BatchOptions options;
  options.keepGoing = keepGoing_;
  options.openScript = openScript;
  // The run keeps the dialog busy until it is over; the controls keep what
  // they show.
  BatchResult result =
      runBatch_(folderPath, includeSubdirectories_, *platform_, options);
  if (result.status == BatchStatus::kScriptNotWritable ||
      result.status == BatchStatus::kFolderNotListable) {
    platform_->ShowMessage(result.error);
  }
  if (result.status == BatchStatus::kDone && !result.scriptPath.empty()) {
    lastCaseFolder_ = folderPath;
    lastScriptFolder_ =
        BytesFromPath(PathFromBytes(result.scriptPath).parent_path());
  }
  return result;
}

bool CQuillfernDlg::Report(const BatchResult& batch, const DrawResult* draw) {
  std::string text = RunSummary(batch, draw);
  reportPath_.clear();
  if (batch.status == BatchStatus::kDone && !batch.scriptPath.empty()) {
    const std::string reportPath = ReportPathFor(batch.scriptPath);
    std::string error;
    if (WriteReport(reportPath, batch, draw, &error)) {
      reportPath_ = reportPath;
    } else {
      text += "\nThe report could not be written: " + error;
    }
  }
  statusLine_->setText(ToQString(text));
  statusLine_->setToolTip(statusLine_->text());
  openReportButton_->setEnabled(!reportPath_.empty());
  return !reportPath_.empty();
}

void CQuillfernDlg::OnCreateFile() {
  if (busy_) return;
  const BatchResult result = RunBatchFromControls(true);
  if (result.status == BatchStatus::kNoFolder ||
      result.status == BatchStatus::kCancelled)
    return;  // no run took place
  Report(result, nullptr);
}

void CQuillfernDlg::OnDrawPictures() {
  if (busy_) return;
  const BatchResult batch = RunBatchFromControls(false);
  if (batch.status == BatchStatus::kNoFolder ||
      batch.status == BatchStatus::kCancelled)
    return;
  if (batch.status != BatchStatus::kDone || batch.scriptPath.empty()) {
    Report(batch, nullptr);
    return;
  }
  // The report is there while R draws, so that a run that never ends
  // still leaves it beside the script.
  Report(batch, nullptr);
  const DrawResult draw =
      DrawWithProgress(batch.scriptPath, ExpectedPictureCount(batch));
  const bool reported = Report(batch, &draw);
  HandOverDrawing(draw, reported, reportPath_, *platform_);
}

DrawResult CQuillfernDlg::DrawWithProgress(const std::string& scriptPath,
                                           int expectedPictures) {
  CDrawProgressDlg progress(this, expectedPictures);
  std::atomic<bool> cancel{false};
  connect(&progress, &CDrawProgressDlg::cancelRequested, this,
          [&cancel] { cancel = true; });
  busy_ = true;
  progress.show();

  DrawResult result;
  std::atomic<bool> finished{false};
  QEventLoop loop;
  std::thread worker([&] {
    // Progress reaches the window through its event queue: only the
    // user-interface thread touches widgets. Posted in order, the reports
    // are all shown before the loop ends.
    result = drawer_->Draw(
        scriptPath, expectedPictures,
        [&progress](const DrawProgress& report) {
          QMetaObject::invokeMethod(
              &progress, [&progress, report] { progress.ShowProgress(report); },
              Qt::QueuedConnection);
        },
        cancel);
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // Only an application that is quitting ends the loop early: R is stopped
  // rather than waited for.
  if (!finished) cancel = true;
  worker.join();
  busy_ = false;
  progress.hide();
  // The keyboard comes back to where it was, on the dialog.
  activateWindow();
  return result;
}

void CQuillfernDlg::OnOpenReport() {
  if (!reportPath_.empty()) platform_->OpenDocument(reportPath_);
}

void CQuillfernDlg::OnBrowse() {
  QFileDialog picker(this);
  picker.setFileMode(QFileDialog::Directory);
  picker.setOption(QFileDialog::ShowDirsOnly);
  if (picker.exec() != QDialog::Accepted) {
    // A cancelled picker leaves the folder box as it is, so that a path
    // typed there is not lost.
    return;
  }
  for (const QString& path : picker.selectedFiles()) {
    folderPath_ = QDir::toNativeSeparators(path);
  }
  // Only the folder box is refreshed: a tick set since the last run stays.
  folderPathEdit_->setText(folderPath_);
}

void CQuillfernDlg::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

}  // namespace quillfern
