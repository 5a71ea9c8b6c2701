#include "app/main_dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>

#include "app/dialog_units.h"
#include "dialog/control_texts.h"
#include "picture/picture_choice.h"

namespace quillfern {

namespace {

// The dialog's client area in dialog units; it may grow wider, never
// smaller.
constexpr int kDialogWidth = 275;
// The status area holds four lines, which most outcomes need; the window
// grows for more.
constexpr int kDialogHeight = 129;
constexpr int kStatusHeight = 34;

template <typename T>
T* Control(QWidget* parent, const char* id, std::string_view text = {}) {
  T* control =
      text.empty()
          ? new T(parent)
          : new T(QString::fromUtf8(text.data(),
                                    static_cast<qsizetype>(text.size())),
                  parent);
  control->setObjectName(QString::fromLatin1(id));
  return control;
}

}  // namespace

MainDialogControls::MainDialogControls(QDialog* parent)
    : dialog(parent),
      createFile(Control<QPushButton>(parent, kCreateFileId, kCreateFileText)),
      drawPictures(
          Control<QPushButton>(parent, kDrawPicturesId, kDrawPicturesText)),
      drawAllAgain(
          Control<QPushButton>(parent, kDrawAllAgainId, kDrawAllAgainText)),
      close(Control<QPushButton>(parent, kCloseId, kCloseText)),
      folderPath(Control<QLineEdit>(parent, kFolderPathId)),
      browse(Control<QPushButton>(parent, kBrowseId, kBrowseText)),
      folderLabel(Control<QLabel>(parent, kFolderLabelName)),
      includeSubdirectories(Control<QCheckBox>(parent, kIncludeSubdirectoriesId,
                                               kIncludeSubdirectoriesText)),
      keepGoing(Control<QCheckBox>(parent, kKeepGoingId, kKeepGoingText)),
      statusLine(Control<QLabel>(parent, kStatusLineId)),
      openReport(Control<QPushButton>(parent, kOpenReportId, kOpenReportText)),
      openPicturesFolder(Control<QPushButton>(parent, kOpenPicturesFolderId,
                                              kOpenPicturesFolderText)),
      pictureQuality(new QComboBox(parent)),
      menuBar(new QMenuBar(parent)) {
  // In the window, as the Windows dialog has it, also where the desktop
  // would take menus to a bar of its own.
  menuBar->setNativeMenuBar(false);
  helpMenu = menuBar->addMenu(QString::fromUtf8(
      kHelpMenuText.data(), static_cast<qsizetype>(kHelpMenuText.size())));
  pictureQuality->setObjectName(QString::fromLatin1(kPictureQualityId));
  for (const PictureQuality quality : kPictureQualities) {
    const std::string_view label = PictureQualityLabel(quality);
    pictureQuality->addItem(QString::fromLatin1(
        label.data(), static_cast<qsizetype>(label.size())));
  }
  pictureQuality->setToolTip(
      QString::fromLatin1("How \"Draw pictures\" draws each picture"));
  folderLabel->setBuddy(folderPath);
  // Paths and folder names are shown as they are, never as markup; the
  // text can be selected and copied. The dialog breaks its lines itself
  // (WrapText), so that a long path is shortened rather than cut.
  statusLine->setTextFormat(Qt::PlainText);
  statusLine->setWordWrap(false);
  statusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A folder dropped on the box is the dialog's to take, as a path.
  folderPath->setAcceptDrops(false);
  openReport->setEnabled(false);
  openPicturesFolder->setEnabled(false);
  // Reading order: the folder, its ticks, then the buttons.
  QWidget* const tabOrder[] = {
      folderPath,         browse,        includeSubdirectories,
      keepGoing,          createFile,    drawPictures,
      drawAllAgain,       close,         openReport,
      openPicturesFolder, pictureQuality};
  for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
    QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

QSize MainDialogControls::MinimumSize() const {
  return DialogUnits(dialog->font()).ToPixels(kDialogWidth, kDialogHeight) +
         QSize(0, MenuHeight());
}

int MainDialogControls::MenuHeight() const {
  return menuBar->sizeHint().height();
}

int MainDialogControls::StatusHeight() const {
  return DialogUnits(dialog->font()).ToPixelsY(kStatusHeight);
}

void MainDialogControls::Place() const {
  const DialogUnits dialogUnits(dialog->font());
  const int top = MenuHeight();
  menuBar->setGeometry(0, 0, dialog->width(), top);
  // Below the menu bar, the controls as the resource places them.
  struct Below {
    const DialogUnits& units;
    int top;
    QRect ToPixels(int x, int y, int width, int height) const {
      return units.ToPixels(x, y, width, height).translated(0, top);
    }
    int ToPixelsX(int x) const { return units.ToPixelsX(x); }
  } units{dialogUnits, top};
  const int extra =
      std::max(0, dialog->width() - units.ToPixelsX(kDialogWidth));
  const int taller = std::max(
      0, dialog->height() - top - dialogUnits.ToPixelsY(kDialogHeight));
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
  folderLabel->setGeometry(widen(units.ToPixels(7, 7, 185, 8)));
  folderPath->setGeometry(widen(units.ToPixels(7, 18, 206, 14)));
  browse->setGeometry(right(units.ToPixels(218, 17, 50, 14)));
  const QRect include =
      tick(units.ToPixels(7, 37, 86, 10), includeSubdirectories);
  includeSubdirectories->setGeometry(include);
  QRect keepGoingRect = tick(units.ToPixels(100, 37, 168, 10), keepGoing);
  keepGoingRect.moveLeft(
      std::max(keepGoingRect.left(), include.right() + units.ToPixelsX(7)));
  keepGoing->setGeometry(keepGoingRect);
  createFile->setGeometry(units.ToPixels(7, 52, 50, 14));
  drawPictures->setGeometry(units.ToPixels(63, 52, 56, 14));
  drawAllAgain->setGeometry(units.ToPixels(125, 52, 56, 14));
  close->setGeometry(right(units.ToPixels(218, 52, 50, 14)));
  QRect status = widen(units.ToPixels(7, 71, 261, kStatusHeight));
  status.setHeight(status.height() + taller);
  statusLine->setGeometry(status);
  const auto down = [taller](QRect rect) { return rect.translated(0, taller); };
  openReport->setGeometry(down(units.ToPixels(7, 108, 50, 14)));
  QRect folderButton = down(units.ToPixels(63, 108, 76, 14));
  folderButton.setWidth(
      std::max(folderButton.width(), openPicturesFolder->sizeHint().width()));
  openPicturesFolder->setGeometry(folderButton);
  pictureQuality->setGeometry(down(right(units.ToPixels(190, 108, 78, 14))));
}

}  // namespace quillfern
