// The about box: the icon, the program's name and version, and its rights
// notice.
#ifndef QUILLFERN_APP_ABOUT_DLG_H_
#define QUILLFERN_APP_ABOUT_DLG_H_

#include <QDialog>

namespace quillfern {

// Object names, as for the main dialog: "1" is the OK button's identifier;
// the other controls have none and carry descriptive names.
inline constexpr char kAboutOkId[] = "1";
inline constexpr char kAboutIconName[] = "aboutIcon";
inline constexpr char kAboutVersionName[] = "aboutVersion";
inline constexpr char kAboutRightsName[] = "aboutRights";

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_ABOUT_DLG_H_
