/*
 * Carries out the batch run's requests to the user and the desktop through Qt's message box, file
 * dialog and desktop services. Texts and paths are byte strings on the caller's side and are
 * converted on the way in and out. SetSaveFolder only stores a folder; AskSavePath applies it when
 * it next runs.
 */
#include "app/qt_platform_operations.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace quillfern {

QString ToQString(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string FromQString(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

QtPlatformOperations::QtPlatformOperations(QWidget* owner) : owner_(owner) {}

void QtPlatformOperations::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon,
                  QGuiApplication::applicationDisplayName(), ToQString(text),
                  QMessageBox::Ok, owner_);
  // Messages can carry folder names; those are shown as typed, never as
  // markup.
  box.setTextFormat(Qt::PlainText);
  // Blocks in a nested event loop until the box is closed.
  box.exec();
}

std::optional<std::string> QtPlatformOperations::AskSavePath() {
  // The window title is left to the platform.
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(
      {QStringLiteral("R Files (*.R)"), QStringLiteral("All Files (*.*)")});
  dialog.selectNameFilter(QStringLiteral("R Files (*.R)"));
  dialog.setDefaultSuffix(QStringLiteral("R"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Checked at each call, since the folder may have gone since it was stored; the dialog then
  // chooses where to open.
  if (!saveFolder_.isEmpty() && QFileInfo(saveFolder_).isDir())
    dialog.setDirectory(saveFolder_);
  dialog.selectFile(QStringLiteral("Rcommands.R"));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // An empty selection is answered like a cancelled dialog.
  if (files.isEmpty()) return std::nullopt;
  return FromQString(files.first());
}

void QtPlatformOperations::SetSaveFolder(const std::string& folder) {
  saveFolder_ = ToQString(folder);
}

bool QtPlatformOperations::OpenDocument(const std::string& path) {
  // fromLocalFile keeps a "#" as part of the name, as in "R commands#1.R"; parsed as a URL, it
  // would start a fragment.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
}

}  // namespace quillfern
