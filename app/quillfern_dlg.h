// The main dialog: the folder, the subfolder tick and the "Create file"
// command that runs a batch with them.
#ifndef QUILLFERN_APP_QUILLFERN_DLG_H_
#define QUILLFERN_APP_QUILLFERN_DLG_H_

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "batch/batch_run.h"
#include "batch/platform_operations.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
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
inline constexpr char kFolderLabelName[] = "folderLabel";
// The About entry's action carries its command identifier.
inline constexpr char kAboutActionId[] = "16";

// The result the dialog ends with when "Close" is clicked.
inline constexpr int kCloseResult = 5;

// What "Create file" calls; RunBatch in the program, a recorder in tests.
using BatchRunner = std::function<BatchResult(
    const std::string& folderPath, bool includeSubdirectories,
    PlatformOperations& platform, const BatchOptions& options)>;

class CQuillfernDlg : public QDialog {
  Q_OBJECT

 public:
  // The batch run reaches the user through "platform"; when it is null the
  // dialog uses Qt message boxes and file dialogs of its own. A given
  // "platform" must outlive the dialog.
  explicit CQuillfernDlg(QWidget* parent = nullptr,
                         BatchRunner runBatch = RunBatch,
                         PlatformOperations* platform = nullptr);
  ~CQuillfernDlg() override;

  // The stored values, as last exchanged with the controls.
  const QString& folderPath() const { return folderPath_; }
  const QString& folderLabel() const { return folderLabel_; }
  bool includeSubdirectories() const { return includeSubdirectories_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message,
                   qintptr* result) override;

 private:
  void OnCreateFile();
  void OnBrowse();
  void OnAbout();

  // Copies the controls into the stored values (true) or the stored values
  // into the controls (false).
  void UpdateData(bool saveAndValidate);
  void PlaceControls();

  BatchRunner runBatch_;
  std::unique_ptr<PlatformOperations> ownPlatform_;
  PlatformOperations* platform_;

  QString folderPath_;
  QString folderLabel_;
  bool includeSubdirectories_ = false;

  QPushButton* createFileButton_;
  QPushButton* closeButton_;
  QLineEdit* folderPathEdit_;
  QPushButton* browseButton_;
  QLabel* folderLabelText_;
  QCheckBox* includeSubdirectoriesBox_;
  QAction* aboutAction_;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_QUILLFERN_DLG_H_
