#include "app/quillfern_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <iterator>

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/draw_progress_dlg.h"
#include "app/qt_platform_operations.h"
#include "app/system_menu.h"
#include "dialog/control_texts.h"
#include "dialog/progress_text.h"
#include "drawing/batch_drawing.h"

namespace quillfern {

namespace {

// The folder that a drag holds: one local folder, as a native path; empty
// for anything else.
QString DroppedFolder(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
    return {};
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  if (!QFileInfo(path).isDir()) return {};
  return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString ToQtText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CQuillfernDlg::CQuillfernDlg(QWidget* parent, BatchRunner runBatch,
                             PlatformOperations* platform,
                             PictureDrawer* drawer)
    : QDialog(parent), controls_(this) {
  if (platform == nullptr) {
    ownPlatform_ = std::make_unique<QtPlatformOperations>(this);
    platform = ownPlatform_.get();
  }
  if (drawer == nullptr) {
    ownDrawer_ = std::make_unique<BatchPictureDrawer>();
    drawer = ownDrawer_.get();
  }
  DialogView& view = *this;
  flow_ = std::make_unique<DialogFlow>(view, *platform, *drawer,
                                       std::move(runBatch));
  // The desktop's opener may tell only later that it found no program.
  qtPlatform_ = dynamic_cast<QtPlatformOperations*>(platform);
  if (qtPlatform_) {
    qtPlatform_->SetOnNotOpened(
        [this](const std::string& path) { flow_->OnNotOpened(path); });
  }

  // A top-level window of its own (in the task bar) with a caption, a
  // sizing border, and minimise, maximise and close buttons like any other.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Quillfern"));
  setWindowIcon(ApplicationIcon());

  // The buttons take the controls into the stored values, then run.
  connect(controls_.createFile, &QPushButton::clicked, this, [this] {
    UpdateData(true);
    flow_->OnCreateFile();
  });
  connect(controls_.drawPictures, &QPushButton::clicked, this, [this] {
    UpdateData(true);
    flow_->OnDrawPictures();
  });
  connect(controls_.drawAllAgain, &QPushButton::clicked, this, [this] {
    UpdateData(true);
    flow_->OnDrawAllAgain();
  });
  connect(controls_.openReport, &QPushButton::clicked, this,
          [this] { flow_->OnOpenReport(); });
  connect(controls_.openPicturesFolder, &QPushButton::clicked, this,
          [this] { flow_->OnOpenPicturesFolder(); });
  connect(controls_.folderPath, &QLineEdit::textChanged, this,
          [this](const QString& text) {
            flow_->OnFolderChanged(FromQString(text));
          });
  setAcceptDrops(true);
  connect(controls_.close, &QPushButton::clicked, this,
          [this] { done(kCloseResult); });
  connect(controls_.browse, &QPushButton::clicked, this,
          &CQuillfernDlg::OnBrowse);

  aboutAction_ = new QAction(ToQtText(kAboutEntryText), this);
  aboutAction_->setObjectName(kAboutActionId);
  connect(aboutAction_, &QAction::triggered, this, &CQuillfernDlg::OnAbout);
  // Where a desktop user looks for it: the Help menu, and the window's
  // system menu where it has one.
  controls_.helpMenu->addAction(aboutAction_);
  if (!AppendToSystemMenu(this, aboutAction_->text())) {
    // No system menu to extend: the entry is offered by a right click
    // anywhere in the dialog outside the folder box.
    addAction(aboutAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }

  const QSize size = controls_.MinimumSize();
  setMinimumSize(size);
  // Wider gives the folder room, taller the status line.
  resize(size);
  controls_.Place();

  folderLabel_ = ToQtText(kFolderLabelText);
  UpdateData(false);
  // The first thing to do is to name the folder.
  controls_.folderPath->setFocus();
}

CQuillfernDlg::~CQuillfernDlg() {
  if (qtPlatform_) qtPlatform_->SetOnNotOpened(nullptr);
}

QString CQuillfernDlg::folderPath() const {
  return ToQString(flow_->folderPath());
}

void CQuillfernDlg::SetFolderPath(const QString& folder) {
  flow_->SetFolderPath(FromQString(folder));
  controls_.folderPath->setText(folderPath());
}

void CQuillfernDlg::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    flow_->SetFolderPath(FromQString(controls_.folderPath->text()));
    folderLabel_ = controls_.folderLabel->text();
    flow_->SetIncludeSubdirectories(
        controls_.includeSubdirectories->isChecked());
    flow_->SetKeepGoing(controls_.keepGoing->isChecked());
    const int chosen = controls_.pictureQuality->currentIndex();
    if (chosen >= 0 && chosen < static_cast<int>(std::size(kPictureQualities)))
      flow_->SetPictureQuality(kPictureQualities[chosen]);
  } else {
    controls_.folderPath->setText(folderPath());
    controls_.folderLabel->setText(folderLabel_);
    controls_.includeSubdirectories->setChecked(flow_->includeSubdirectories());
    controls_.keepGoing->setChecked(flow_->keepGoing());
    for (std::size_t i = 0; i < std::size(kPictureQualities); ++i) {
      if (kPictureQualities[i] == flow_->pictureQuality())
        controls_.pictureQuality->setCurrentIndex(static_cast<int>(i));
    }
  }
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
  controls_.Place();
  FitStatusLine();
}

void CQuillfernDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (!flow_->busy() && !DroppedFolder(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void CQuillfernDlg::dropEvent(QDropEvent* event) {
  const QString folder = DroppedFolder(event->mimeData());
  if (flow_->busy() || folder.isEmpty()) return;
  // As if typed: the folder is taken when a command starts.
  controls_.folderPath->setText(folder);
  event->acceptProposedAction();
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
    flow_->SetFolderPath(FromQString(QDir::toNativeSeparators(path)));
  }
  // Only the folder box is refreshed: a tick set since the last run stays.
  controls_.folderPath->setText(folderPath());
}

void CQuillfernDlg::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CQuillfernDlg::SetStatusLine(const std::string& text) {
  statusText_ = text;
  // The whole text, whatever had to be shortened to fit.
  controls_.statusLine->setToolTip(ToQString(text));
  FitStatusLine();
}

void CQuillfernDlg::FitStatusLine() {
  QLabel* const line = controls_.statusLine;
  const QFontMetrics metrics(line->font());
  const int width = line->contentsRect().width();
  const QString text =
      ToQString(WrapText(statusText_, [&](std::string_view part) {
        return metrics.horizontalAdvance(ToQString(std::string(part))) <= width;
      }));
  line->setText(text);
  // Every line of the outcome is shown: the window grows by what its lines
  // need beyond the status area's first height, and is not made smaller.
  const int frame = line->height() - line->contentsRect().height();
  const int needed =
      text.isEmpty()
          ? 0
          : metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20),
                                 Qt::AlignLeft | Qt::AlignTop, text)
                    .height() +
                frame;
  const int extra = std::max(0, needed - controls_.StatusHeight());
  const QSize minimum = controls_.MinimumSize() + QSize(0, extra);
  if (minimum != minimumSize()) setMinimumSize(minimum);
  if (height() < minimum.height() && !isMaximized() && !isFullScreen())
    resize(this->width(), minimum.height());
}

void CQuillfernDlg::EnableOpenReport(bool enabled) {
  controls_.openReport->setEnabled(enabled);
}

void CQuillfernDlg::EnableOpenPicturesFolder(bool enabled) {
  controls_.openPicturesFolder->setEnabled(enabled);
}

void CQuillfernDlg::ShowProgressWindow(int expectedPictures) {
  // Application-modal: the dialog takes no input until it has gone.
  progress_ = std::make_unique<CDrawProgressDlg>(this, expectedPictures);
  connect(progress_.get(), &CDrawProgressDlg::cancelRequested, this,
          [this] { flow_->OnCancelDrawing(); });
  progress_->show();
}

void CQuillfernDlg::ShowProgress(const DrawProgress& progress) {
  if (progress_) progress_->ShowProgress(progress);
}

void CQuillfernDlg::CloseProgressWindow() {
  progress_.reset();
  // The keyboard comes back to where it was, on the dialog.
  activateWindow();
}

void CQuillfernDlg::RunEventLoop() {
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

void CQuillfernDlg::EndEventLoop() {
  if (loop_) loop_->quit();
}

void CQuillfernDlg::Wake() {
  // Only the user-interface thread touches widgets: the flow is called
  // there, through the dialog's event queue.
  QMetaObject::invokeMethod(
      this, [this] { flow_->Awake(); }, Qt::QueuedConnection);
}

}  // namespace quillfern
