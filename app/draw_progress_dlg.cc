#include "app/draw_progress_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialog_units.h"
#include "dialog/progress_text.h"
#include "app/qt_platform_operations.h"

namespace quillfern {

namespace {

QString CountText(int done, int expected, int secondsLeft = -1) {
  return QString::fromStdString(
      ProgressCountText(done, expected, secondsLeft));
}

}  // namespace

CDrawProgressDlg::CDrawProgressDlg(QWidget* parent, int expectedPictures)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Drawing pictures"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);

  count_ = new QLabel(CountText(0, expectedPictures), this);
  count_->setObjectName(kProgressCountId);
  picture_ = new QLabel(QStringLiteral("Starting R..."), this);
  picture_->setObjectName(kProgressPictureId);
  // Names of pictures come from case files: shown as they are, never as
  // markup.
  picture_->setTextFormat(Qt::PlainText);
  count_->setTextFormat(Qt::PlainText);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(kProgressBarId);
  bar_->setRange(0, std::max(expectedPictures, 0));
  bar_->setValue(0);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(kProgressCancelId);
  connect(cancel_, &QPushButton::clicked, this, &CDrawProgressDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(count_);
  layout->addWidget(picture_);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  const DialogUnits units(font());
  setMinimumWidth(units.ToPixelsX(240));
  cancel_->setFocus();
}

void CDrawProgressDlg::ShowProgress(const DrawProgress& progress) {
  if (cancelling_) return;
  // The count comes from R's output, so it is held inside the bar's range.
  const int expected = std::max(progress.expected, progress.done);
  if (bar_->maximum() != expected) bar_->setRange(0, expected);
  bar_->setValue(std::max(progress.done, 0));
  count_->setText(CountText(progress.done, expected, progress.secondsLeft));
  if (!progress.current.empty()) picture_->setText(ToQString(progress.current));
}

void CDrawProgressDlg::reject() {
  if (cancelling_) return;
  cancelling_ = true;
  picture_->setText(QStringLiteral("Stopping R..."));
  cancel_->setEnabled(false);
  emit cancelRequested();
}

}  // namespace quillfern
