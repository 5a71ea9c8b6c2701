#include "app/draw_progress_dlg.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialog_units.h"
#include "app/qt_platform_operations.h"
#include "dialog/control_texts.h"
#include "dialog/progress_text.h"

namespace quillfern {

namespace {

QString CountText(const DrawProgress& progress) {
  return QString::fromStdString(ProgressCountText(progress));
}

}  // namespace

CDrawProgressDlg::CDrawProgressDlg(QWidget* parent, int expectedPictures)
    : QDialog(parent) {
  setWindowTitle(
      QString::fromUtf8(kProgressWindowTitle.data(),
                        static_cast<qsizetype>(kProgressWindowTitle.size())));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);

  count_ = new QLabel(
      QString::fromStdString(ProgressStartText(expectedPictures)), this);
  count_->setObjectName(kProgressCountId);
  case_ = new QLabel(this);
  case_->setObjectName(kProgressCaseId);
  picture_ = new QLabel(this);
  picture_->setObjectName(kProgressPictureId);
  // Names of cases and pictures come from case files: shown as they are,
  // never as markup, and on one line each, shortened to fit.
  for (QLabel* label : {count_, case_, picture_}) {
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  // A line's height even while empty.
  case_->setMinimumHeight(count_->sizeHint().height());
  picture_->setMinimumHeight(count_->sizeHint().height());
  bar_ = new QProgressBar(this);
  bar_->setObjectName(kProgressBarId);
  bar_->setRange(0, std::max(expectedPictures, 0));
  bar_->setValue(0);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(kProgressCancelId);
  connect(cancel_, &QPushButton::clicked, this, &CDrawProgressDlg::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(count_);
  layout->addWidget(case_);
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
  // For 12 done of 10 expected, the range becomes 0 to 12 and the count text gets 12 too.
  // QProgressBar ignores a value outside its range, so the range has to be set before the value.
  if (bar_->maximum() != expected) bar_->setRange(0, expected);
  bar_->setValue(std::max(progress.done, 0));
  DrawProgress shown = progress;
  shown.expected = expected;
  count_->setText(CountText(shown));
  const std::string picture = ProgressPictureText(progress);
  // Progress without a picture text leaves the last case and picture on show.
  if (!picture.empty()) {
    pictureText_ = picture;
    caseText_ = progress.caseFile;
    FitLabel(case_, caseText_);
    FitLabel(picture_, pictureText_);
  }
}

void CDrawProgressDlg::FitLabel(QLabel* label, const std::string& text) {
  const QFontMetrics metrics(label->font());
  const int width = label->contentsRect().width();
  label->setText(ToQString(ElideMiddle(text, [&](std::string_view part) {
    return metrics.horizontalAdvance(ToQString(std::string(part))) <= width;
  })));
  label->setToolTip(ToQString(text));
}

void CDrawProgressDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Starts from the full texts, not from what the labels show, so a wider window brings back what
  // was cut.
  FitLabel(case_, caseText_);
  FitLabel(picture_, pictureText_);
}

void CDrawProgressDlg::reject() {
  // Escape and the close button still reach this after the button is disabled; the flag keeps
  // cancelRequested to one emission. QDialog::reject is not called, since it would hide the
  // window.
  if (cancelling_) return;
  cancelling_ = true;
  // Stored as the picture text, so that a later resize keeps this message.
  pictureText_ = "Stopping R...";
  FitLabel(picture_, pictureText_);
  cancel_->setEnabled(false);
  emit cancelRequested();
}

}  // namespace quillfern
