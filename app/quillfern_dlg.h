// The main dialog on Qt: the folder, the subfolder and keep-going ticks,
// "Create file", "Draw pictures", "Draw all again", the status line, "Open
// report" and "Open pictures folder"; a folder dropped on the window fills
// the folder box. What
// the buttons do is the flow's (dialog/dialog_flow.h); this class builds
// the controls, hands their events to the flow and carries out what the
// flow asks of the window.
#ifndef QUILLFERN_APP_QUILLFERN_DLG_H_
#define QUILLFERN_APP_QUILLFERN_DLG_H_

#include <QDialog>
#include <QString>
#include <memory>

#include "app/main_dialog_controls.h"
#include "dialog/dialog_flow.h"
#include "dialog/dialog_view.h"

class QAction;
class QEventLoop;

namespace quillfern {

class CDrawProgressDlg;
class QtPlatformOperations;

// The About entry's action carries its command identifier.
inline constexpr char kAboutActionId[] = "16";

class CQuillfernDlg : public QDialog, private DialogView {
  Q_OBJECT

 public:
  // The batch run reaches the user through "platform"; when it is null the
  // dialog uses Qt message boxes and file dialogs of its own. "Draw
  // pictures" draws through "drawer", R when it is null. A given "platform"
  // or "drawer" must outlive the dialog.
  explicit CQuillfernDlg(QWidget* parent = nullptr,
                         BatchRunner runBatch = RunBatch,
                         PlatformOperations* platform = nullptr,
                         PictureDrawer* drawer = nullptr);
  ~CQuillfernDlg() override;

  // The stored values, as last exchanged with the controls.
  QString folderPath() const;
  // Puts "folder" in the folder box, as a pick in the folder picker does.
  void SetFolderPath(const QString& folder);
  const QString& folderLabel() const { return folderLabel_; }
  bool includeSubdirectories() const { return flow_->includeSubdirectories(); }
  bool keepGoing() const { return flow_->keepGoing(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message,
                   qintptr* result) override;

 private:
  void OnBrowse();
  void OnAbout();

  // Copies the controls into the stored values (true) or the stored values
  // into the controls (false).
  void UpdateData(bool saveAndValidate);

  // Shows the status line's text in the lines that fit its width.
  void FitStatusLine();

  // DialogView.
  void SetStatusLine(const std::string& text) override;
  void EnableOpenReport(bool enabled) override;
  void EnableOpenPicturesFolder(bool enabled) override;
  void ShowProgressWindow(int expectedPictures) override;
  void ShowProgress(const DrawProgress& progress) override;
  void CloseProgressWindow() override;
  void RunEventLoop() override;
  void EndEventLoop() override;
  void Wake() override;

  std::unique_ptr<PlatformOperations> ownPlatform_;
  // The Qt platform, own or given, whose opener reports failures late.
  QtPlatformOperations* qtPlatform_ = nullptr;
  std::unique_ptr<PictureDrawer> ownDrawer_;
  std::unique_ptr<DialogFlow> flow_;
  std::unique_ptr<CDrawProgressDlg> progress_;  // while R draws
  QEventLoop* loop_ = nullptr;                  // while R draws

  QString folderLabel_;
  std::string statusText_;  // the whole of it, as the flow gave it

  MainDialogControls controls_;
  QAction* aboutAction_;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_QUILLFERN_DLG_H_
