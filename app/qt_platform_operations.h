// The batch run's platform operations done with Qt: message boxes and the
// save dialog over the main dialog, and the desktop's default program for
// the finished script.
#ifndef QUILLFERN_APP_QT_PLATFORM_OPERATIONS_H_
#define QUILLFERN_APP_QT_PLATFORM_OPERATIONS_H_

#include <QPointer>
#include <QWidget>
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

  // A box with the application's name as caption, no icon and one OK button.
  void ShowMessage(const std::string& text) override;

  // A save dialog proposing "Rcommands.R", with the filters "R Files (*.R)"
  // (selected) and "All Files (*.*)". A name typed without a suffix gets
  // ".R"; replacing an existing file is not questioned.
  std::optional<std::string> AskSavePath() override;

  // The save dialog then opens in "folder" when it is one.
  void SetSaveFolder(const std::string& folder) override;

  // Hands the file to the desktop's default program for it; returns at once.
  bool OpenDocument(const std::string& path) override;

 private:
  QPointer<QWidget> owner_;
  QString saveFolder_;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_QT_PLATFORM_OPERATIONS_H_
