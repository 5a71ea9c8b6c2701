#include "app/qt_platform_operations.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "dialog/control_texts.h"

namespace quillfern {

QString ToQString(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string FromQString(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

QtPlatformOperations::QtPlatformOperations(QWidget* owner)
    : owner_(owner),
      opener_(QStandardPaths::findExecutable(QStringLiteral("xdg-open"))) {}

void QtPlatformOperations::ShowMessage(const std::string& text,
                                       MessageSeverity severity) {
  QMessageBox::Icon icon = QMessageBox::Information;
  if (severity == MessageSeverity::kWarning) icon = QMessageBox::Warning;
  if (severity == MessageSeverity::kError) icon = QMessageBox::Critical;
  QMessageBox box(icon, QGuiApplication::applicationDisplayName(),
                  ToQString(text), QMessageBox::Ok, owner_);
  // Messages can carry folder names; those are shown as typed, never as
  // markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::optional<std::string> QtPlatformOperations::AskSavePath() {
  QFileDialog dialog(owner_);
  dialog.setWindowTitle(
      QString::fromUtf8(kSavePromptTitle.data(),
                        static_cast<qsizetype>(kSavePromptTitle.size())));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(
      {QStringLiteral("R Files (*.R)"), QStringLiteral("All Files (*.*)")});
  dialog.selectNameFilter(QStringLiteral("R Files (*.R)"));
  dialog.setDefaultSuffix(QStringLiteral("R"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!saveFolder_.isEmpty() && QFileInfo(saveFolder_).isDir())
    dialog.setDirectory(saveFolder_);
  dialog.selectFile(QStringLiteral("Rcommands.R"));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return FromQString(files.first());
}

void QtPlatformOperations::SetSaveFolder(const std::string& folder) {
  saveFolder_ = ToQString(folder);
}

QtPlatformOperations::~QtPlatformOperations() {
  // An opener still running (one that waits for the program it started)
  // is ended with this object, unheard: what it would tell has nobody to
  // go to. The program it started goes on.
  for (QProcess* process : openers_.findChildren<QProcess*>()) {
    process->disconnect();
    process->kill();
    process->waitForFinished();
  }
}

qsizetype QtPlatformOperations::runningOpeners() const {
  return openers_.findChildren<QProcess*>().size();
}

bool QtPlatformOperations::OpenDocument(const std::string& path) {
  if (opener_.isEmpty())
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)));
  // QDesktopServices starts the opener detached and so never hears that it
  // found no program for the file. The opener may also wait for the
  // program it starts, so it is heard, not waited for.
  auto* process = new QProcess(&openers_);
  process->setProgram(opener_);
  process->setArguments({ToQString(path)});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(
      process, &QProcess::finished, process,
      [this, process, path](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || exitCode != 0) && onNotOpened_)
          onNotOpened_(path);
      });
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  return true;
}

}  // namespace quillfern
