#include "app/quillfern_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/dialog_units.h"
#include "app/qt_platform_operations.h"
#include "app/system_menu.h"

namespace quillfern {

namespace {

// The dialog's client area in dialog units; it may grow wider, never
// smaller.
constexpr int kDialogWidth = 275;
constexpr int kDialogHeight = 57;

}  // namespace

CQuillfernDlg::CQuillfernDlg(QWidget* parent, BatchRunner runBatch,
                             PlatformOperations* platform)
    : QDialog(parent), runBatch_(std::move(runBatch)), platform_(platform) {
  if (platform_ == nullptr) {
    ownPlatform_ = std::make_unique<QtPlatformOperations>(this);
    platform_ = ownPlatform_.get();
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
  setTabOrder(createFileButton_, closeButton_);
  setTabOrder(closeButton_, folderPathEdit_);
  setTabOrder(folderPathEdit_, browseButton_);
  setTabOrder(browseButton_, includeSubdirectoriesBox_);

  connect(createFileButton_, &QPushButton::clicked, this,
          &CQuillfernDlg::OnCreateFile);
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
  } else {
    folderPathEdit_->setText(folderPath_);
    folderLabelText_->setText(folderLabel_);
    includeSubdirectoriesBox_->setChecked(includeSubdirectories_);
  }
}

void CQuillfernDlg::PlaceControls() {
  const DialogUnits units(font());
  // What the window has grown beyond its first width goes to the folder
  // box (and its label); "Browse..." keeps its place at the right edge.
  const int extra = std::max(0, width() - units.ToPixelsX(kDialogWidth));
  const auto widen = [extra](QRect rect) {
    rect.setWidth(rect.width() + extra);
    return rect;
  };
  createFileButton_->setGeometry(units.ToPixels(7, 36, 50, 14));
  closeButton_->setGeometry(units.ToPixels(63, 36, 50, 14));
  folderPathEdit_->setGeometry(widen(units.ToPixels(7, 18, 206, 14)));
  browseButton_->setGeometry(
      units.ToPixels(218, 17, 50, 14).translated(extra, 0));
  folderLabelText_->setGeometry(widen(units.ToPixels(7, 7, 185, 8)));
  // A tick box's text never clips, whatever the font's shapes.
  QRect tick = units.ToPixels(123, 38, 86, 10);
  tick.setWidth(
      std::max(tick.width(), includeSubdirectoriesBox_->sizeHint().width()));
  includeSubdirectoriesBox_->setGeometry(tick);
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

void CQuillfernDlg::OnCreateFile() {
  UpdateData(true);
  // The run keeps the dialog busy until it is over; the controls keep what
  // they show.
  const BatchResult result =
      runBatch_(FromQString(folderPath_), includeSubdirectories_, *platform_,
                BatchOptions{});
  if (result.status == BatchStatus::kScriptNotWritable ||
      result.status == BatchStatus::kFolderNotListable) {
    platform_->ShowMessage(result.error);
  }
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
