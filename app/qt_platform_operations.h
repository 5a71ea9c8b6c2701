// The batch run's platform operations done with Qt: message boxes and the
// save dialog over the main dialog, and the desktop's default program for
// the finished script.
#ifndef QUILLFERN_APP_QT_PLATFORM_OPERATIONS_H_
#define QUILLFERN_APP_QT_PLATFORM_OPERATIONS_H_

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "batch/platform_operations.h"

namespace quillfern {

// Texts from the core are bytes in the local encoding; they are converted
// with the file-name codec so that a path survives the round trip.
QString ToQString(const std::string& bytes);
std::string FromQString(const QString& text);

class QtPlatformOperations : public PlatformOperations {
 public:
  // The boxes and dialogs are owned by "owner" (may be null); it need not
  // outlive this object.
  explicit QtPlatformOperations(QWidget* owner);
  ~QtPlatformOperations() override;

  // A box with the application's name as caption, the platform's icon for
  // the severity and one OK button.
  void ShowMessage(const std::string& text, MessageSeverity severity) override;

  // A save dialog proposing "Rcommands.R", with the filters "R Files (*.R)"
  // (selected) and "All Files (*.*)". A name typed without a suffix gets
  // ".R"; replacing an existing file is not questioned.
  std::optional<std::string> AskSavePath() override;

  // The save dialog then opens in "folder" when it is one.
  void SetSaveFolder(const std::string& folder) override;

  // Hands the file to the desktop's default program for it; returns at once.
  // Where the desktop has an opener program (xdg-open), it is run and its
  // exit status heard later: one that says the file could not be opened
  // (no program is set up for its type) reaches "onNotOpened" with the
  // path, on the thread of the event loop. False at once when no opener
  // could be started.
  bool OpenDocument(const std::string& path) override;

  // Called with the path of a document whose opener failed after
  // OpenDocument had returned.
  void SetOnNotOpened(std::function<void(const std::string& path)> handler) {
    onNotOpened_ = std::move(handler);
  }
  // The opener program; by default xdg-open where it is on the PATH, else
  // none, and the documents go to QDesktopServices.
  void set_opener(QString program) { opener_ = std::move(program); }
  // Openers started that have not yet been heard to end.
  qsizetype runningOpeners() const;

 private:
  QPointer<QWidget> owner_;
  QString saveFolder_;
  QString opener_;
  std::function<void(const std::string&)> onNotOpened_;
  // The parent of the openers that are running.
  QObject openers_;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_QT_PLATFORM_OPERATIONS_H_
