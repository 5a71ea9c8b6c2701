// The main dialog: the folder, the subfolder and keep-going ticks, "Create
// file" that runs a batch with them, "Draw pictures" that also has R draw
// the script's pictures, and a status line with the report of the last run.
#ifndef QUILLFERN_APP_QUILLFERN_DLG_H_
#define QUILLFERN_APP_QUILLFERN_DLG_H_

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "batch/batch_run.h"
#include "batch/platform_operations.h"
#include "draw/drawing_run.h"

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
inline constexpr char kKeepGoingId[] = "1006";
inline constexpr char kDrawPicturesId[] = "1007";
inline constexpr char kStatusLineId[] = "1008";
inline constexpr char kOpenReportId[] = "1009";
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
  // dialog uses Qt message boxes and file dialogs of its own. "Draw
  // pictures" draws through "drawer", R when it is null. A given "platform"
  // or "drawer" must outlive the dialog; "drawer" is called on a thread of
  // its own.
  explicit CQuillfernDlg(QWidget* parent = nullptr,
                         BatchRunner runBatch = RunBatch,
                         PlatformOperations* platform = nullptr,
                         PictureDrawer* drawer = nullptr);
  ~CQuillfernDlg() override;

  // The stored values, as last exchanged with the controls.
  const QString& folderPath() const { return folderPath_; }
  const QString& folderLabel() const { return folderLabel_; }
  bool includeSubdirectories() const { return includeSubdirectories_; }
  bool keepGoing() const { return keepGoing_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message,
                   qintptr* result) override;

 private:
  void OnCreateFile();
  void OnDrawPictures();
  void OnBrowse();
  void OnAbout();
  void OnOpenReport();

  // The batch run both commands start with: the stored values from the
  // controls, the save prompt's folder, the run, its errors shown.
  BatchResult RunBatchFromControls(bool openScript);
  // Writes the run's report beside its script and shows the status line.
  // True when the report was written.
  bool Report(const BatchResult& batch, const DrawResult* draw);
  // Runs the drawer on a thread of its own while a progress window shows
  // how far it is and offers Cancel.
  DrawResult DrawWithProgress(const std::string& scriptPath,
                              int expectedPictures);

  // Copies the controls into the stored values (true) or the stored values
  // into the controls (false).
  void UpdateData(bool saveAndValidate);
  void PlaceControls();

  BatchRunner runBatch_;
  std::unique_ptr<PlatformOperations> ownPlatform_;
  PlatformOperations* platform_;
  std::unique_ptr<PictureDrawer> ownDrawer_;
  PictureDrawer* drawer_;
  bool busy_ = false;

  // The folder of the last saved script and the case folder it was made
  // from, for where the next save prompt opens; the report that the status
  // line names. Kept for this dialog only, never stored.
  std::string lastCaseFolder_;
  std::string lastScriptFolder_;
  std::string reportPath_;

  QString folderPath_;
  QString folderLabel_;
  bool includeSubdirectories_ = false;
  bool keepGoing_ = true;

  QPushButton* createFileButton_;
  QPushButton* drawPicturesButton_;
  QPushButton* closeButton_;
  QLineEdit* folderPathEdit_;
  QPushButton* browseButton_;
  QLabel* folderLabelText_;
  QCheckBox* includeSubdirectoriesBox_;
  QCheckBox* keepGoingBox_;
  QLabel* statusLine_;
  QPushButton* openReportButton_;
  QAction* aboutAction_;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_QUILLFERN_DLG_H_
