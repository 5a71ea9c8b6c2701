// The main dialog's controls on Qt, placed as the dialog's resource places
// them, in dialog units, and reached by Tab in reading order.
#ifndef QUILLFERN_APP_MAIN_DIALOG_CONTROLS_H_
#define QUILLFERN_APP_MAIN_DIALOG_CONTROLS_H_

#include <QSize>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace quillfern {

// Object names: a control with an identifier carries that identifier as its
// object name, so that tests and accessibility tools find it by number; the
// label, which has none, carries the name of its stored value.
inline constexpr char kCreateFileId[] = "1001";
inline constexpr char kCloseId[] = "1002";
inline constexpr char kFolderPathId[] = "1003";
inline constexpr char kBrowseId[] = "1004";
inline constexpr char kIncludeSubdirectoriesId[] = "1005";
inline constexpr char kKeepGoingId[] = "1006";
inline constexpr char kDrawPicturesId[] = "1007";
inline constexpr char kStatusLineId[] = "1008";
inline constexpr char kOpenReportId[] = "1009";
// 1010 to 1012 are the progress window's.
inline constexpr char kDrawAllAgainId[] = "1013";
inline constexpr char kOpenPicturesFolderId[] = "1014";
inline constexpr char kPictureQualityId[] = "1016";
inline constexpr char kFolderLabelName[] = "folderLabel";

// Children of the dialog, which owns them.
struct MainDialogControls {
  // Makes the controls in "dialog", in tab order. No button is the default
  // button: Enter clicks the button that has the focus.
  explicit MainDialogControls(QDialog* dialog);

  // The dialog's first, smallest size, with its menu bar.
  QSize MinimumSize() const;
  int MenuHeight() const;
  // The status area's height at the dialog's first size: four lines.
  int StatusHeight() const;
  // Places the controls for the dialog's size: what it has grown beyond
  // its first width goes to the folder box, its label and the status line;
  // the buttons on the right keep their places at the right edge. What it
  // has grown taller goes to the status line; the buttons under it keep
  // to the bottom edge.
  void Place() const;

  QDialog* dialog;
  QPushButton* createFile;
  QPushButton* drawPictures;
  QPushButton* drawAllAgain;
  QPushButton* close;
  QLineEdit* folderPath;
  QPushButton* browse;
  QLabel* folderLabel;
  QCheckBox* includeSubdirectories;
  QCheckBox* keepGoing;
  QLabel* statusLine;
  QPushButton* openReport;
  QPushButton* openPicturesFolder;
  // How "Draw pictures" draws: the qualities in kPictureQualities' order.
  QComboBox* pictureQuality;
  // The menu bar at the top, with the Help menu.
  QMenuBar* menuBar;
  QMenu* helpMenu;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_MAIN_DIALOG_CONTROLS_H_
