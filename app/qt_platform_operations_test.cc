// The Qt platform operations: how the message box and the save dialog are
// set up, and that paths survive the way through Qt.
#include "app/qt_platform_operations.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/quillfern_app.h"
#include "app/test_support.h"

namespace quillfern {
namespace {

using testing::ModalWatcher;

// Long enough for a machine busy with other work.
constexpr int kGenerousWait = 60000;  // milliseconds

}  // namespace

// Stands in for the desktop's default program.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls << url; }
};

class QtPlatformOperationsTest : public QObject {
  Q_OBJECT

 private slots:
  void showMessageIsAPlainBoxWithOneOk_data();
  void showMessageIsAPlainBoxWithOneOk();
  void askSavePathSetsUpTheSaveDialog();
  void askSavePathAnswersWithTheChosenPath_data();
  void askSavePathAnswersWithTheChosenPath();
  void askSavePathCancelled();
  void saveDialogOpensInTheFolderGiven();
  void openDocumentHandsOnTheFile();
  void openerThatFindsNoProgramIsHeard_data();
  void openerThatFindsNoProgramIsHeard();
};

void QtPlatformOperationsTest::showMessageIsAPlainBoxWithOneOk_data() {
  QTest::addColumn<MessageSeverity>("severity");
  QTest::addColumn<QMessageBox::Icon>("expectedIcon");
  QTest::newRow("information")
      << MessageSeverity::kInformation << QMessageBox::Information;
  QTest::newRow("warning") << MessageSeverity::kWarning << QMessageBox::Warning;
  QTest::newRow("error") << MessageSeverity::kError << QMessageBox::Critical;
}

void QtPlatformOperationsTest::showMessageIsAPlainBoxWithOneOk() {
  QFETCH(MessageSeverity, severity);
  QFETCH(QMessageBox::Icon, expectedIcon);
  QWidget owner;
  owner.show();
  QtPlatformOperations platform(&owner);
  // Two paragraphs, and something that would be markup if taken as such.
  const std::string text = "First line\n\nThe folder <b>x</b> & more";

  QMessageBox* seen = nullptr;
  QString title, shown;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::Information;
  QList<QAbstractButton*> buttons;
  QWidget* parent = nullptr;
  QMessageBox::StandardButton ok = QMessageBox::NoButton;
  ModalWatcher watcher([&](QWidget* modal) {
    seen = qobject_cast<QMessageBox*>(modal);
    if (seen == nullptr) {
      modal->close();
      return;
    }
    title = seen->windowTitle();
    shown = seen->text();
    format = seen->textFormat();
    icon = seen->icon();
    buttons = seen->buttons();
    parent = seen->parentWidget();
    ok = seen->standardButton(buttons.value(0));
    seen->close();
  });
  platform.ShowMessage(text, severity);

  QCOMPARE(watcher.seen(), 1);
  QVERIFY(seen != nullptr);
  QCOMPARE(title, QStringLiteral("Quillfern"));
  QCOMPARE(shown, QString::fromStdString(text));
  QCOMPARE(format, Qt::PlainText);
  QCOMPARE(icon, expectedIcon);
  QCOMPARE(buttons.size(), 1);
  QCOMPARE(ok, QMessageBox::Ok);
  QCOMPARE(parent, &owner);
}

void QtPlatformOperationsTest::askSavePathSetsUpTheSaveDialog() {
  QWidget owner;
  owner.show();
  QtPlatformOperations platform(&owner);
  // Taken while the dialog is shown, compared once it is closed.
  QWidget* parent = nullptr;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QStringList filters;
  QString selectedFilter, suffix, proposed;
  bool asksBeforeReplacing = true;
  ModalWatcher watcher([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      parent = dialog->parentWidget();
      mode = dialog->acceptMode();
      filters = dialog->nameFilters();
      selectedFilter = dialog->selectedNameFilter();
      suffix = dialog->defaultSuffix();
      asksBeforeReplacing =
          !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
    }
    modal->close();
  });
  QCOMPARE(platform.AskSavePath(), std::nullopt);

  QCOMPARE(watcher.seen(), 1);
  QCOMPARE(parent, &owner);
  QCOMPARE(mode, QFileDialog::AcceptSave);
  QCOMPARE(filters, QStringList({"R Files (*.R)", "All Files (*.*)"}));
  QCOMPARE(selectedFilter, QStringLiteral("R Files (*.R)"));
  QCOMPARE(suffix, QStringLiteral("R"));
  QVERIFY(!asksBeforeReplacing);
  QCOMPARE(proposed, QStringLiteral("Rcommands.R"));
}

void QtPlatformOperationsTest::saveDialogOpensInTheFolderGiven() {
  QTemporaryDir first, second;
  QVERIFY(first.isValid() && second.isValid());
  QtPlatformOperations platform(nullptr);
  QStringList openedIn;
  ModalWatcher watcher([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal))
      openedIn << dialog->directory().absolutePath();
    modal->close();
  });
  // A folder that is not there leaves the choice to the dialog.
  for (const QString& folder :
       {first.path(), second.path(), second.filePath("gone")}) {
    platform.SetSaveFolder(FromQString(folder));
    QCOMPARE(platform.AskSavePath(), std::nullopt);
  }

  QCOMPARE(watcher.seen(), 3);
  QCOMPARE(openedIn.mid(0, 2), QStringList({first.path(), second.path()}));
  QVERIFY(openedIn.value(2) != second.filePath("gone"));
}

void QtPlatformOperationsTest::askSavePathAnswersWithTheChosenPath_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");
  QTest::newRow("proposed name") << ""
                                 << "Rcommands.R";
  QTest::newRow("no suffix gets .R") << "cases"
                                     << "cases.R";
  QTest::newRow("own suffix kept") << "cases.txt"
                                   << "cases.txt";
  // Replaced without a question (the watcher would see a second window).
  QTest::newRow("existing file") << "existing.R"
                                 << "existing.R";
  QTest::newRow("blank and non-ASCII")
      << QStringLiteral("F\u00e4lle 1") << QStringLiteral("F\u00e4lle 1.R");
}

void QtPlatformOperationsTest::askSavePathAnswersWithTheChosenPath() {
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QFile existing(folder.filePath("existing.R"));
  QVERIFY(existing.open(QIODevice::WriteOnly));
  existing.close();
  QtPlatformOperations platform(nullptr);

  // Whether the dialog reached the state a user types in, and what its name
  // box held before the typing.
  bool ready = false;
  QString proposed;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* nameBox =
        dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
    if (nameBox == nullptr || model == nullptr) {
      modal->close();
      return;
    }
    dialog->setDirectory(folder.path());
    // The folder is read in the background and the window is activated
    // when the system gets to it; a name set before either has happened
    // can be replaced by the dialog's own proposal. So the test waits for
    // both, then types as a user would.
    ready = QTest::qWaitFor(
        [&] {
          return model->index(existing.fileName()).isValid() &&
                 dialog->isActiveWindow() && nameBox->hasFocus();
        },
        kGenerousWait);
    proposed = nameBox->text();
    if (!typed.isEmpty()) {
      nameBox->selectAll();
      nameBox->insert(typed);  // QTest's key clicks are ASCII only
    }
    static_cast<QDialog*>(dialog)->accept();  // public there
  });
  const std::optional<std::string> path = platform.AskSavePath();

  QCOMPARE(watcher.seen(), 1);
  QVERIFY(ready);
  QCOMPARE(proposed, QStringLiteral("Rcommands.R"));
  QVERIFY(path.has_value());
  QCOMPARE(QFile::decodeName(QByteArray::fromStdString(*path)),
           QDir(folder.path()).filePath(expected));
}

void QtPlatformOperationsTest::askSavePathCancelled() {
  QtPlatformOperations platform(nullptr);
  ModalWatcher watcher([](QWidget* modal) { modal->close(); });
  QCOMPARE(platform.AskSavePath(), std::nullopt);
  QCOMPARE(watcher.seen(), 1);
}

void QtPlatformOperationsTest::openDocumentHandsOnTheFile() {
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
  QtPlatformOperations platform(nullptr);
  // No opener program: the desktop services of Qt.
  platform.set_opener(QString());

  QVERIFY(platform.OpenDocument("/tmp/F\xc3\xa4lle 2/R commands#1.R"));

  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  QCOMPARE(recorder.urls.size(), 1);
  QVERIFY(recorder.urls[0].isLocalFile());
  QCOMPARE(recorder.urls[0].toLocalFile(),
           QStringLiteral("/tmp/F\u00e4lle 2/R commands#1.R"));
}

void QtPlatformOperationsTest::openerThatFindsNoProgramIsHeard_data() {
  QTest::addColumn<int>("exitStatus");
  QTest::addColumn<bool>("heard");
  QTest::newRow("opened") << 0 << false;
  // xdg-open's status when no program is set up for the file.
  QTest::newRow("no program") << 4 << true;
  QTest::newRow("no such file") << 2 << true;
}

// A stand-in for xdg-open that notes its argument and ends with the
// status asked for, once the test lets it: OpenDocument has returned by
// then, and the failure comes later, through the event loop.
void QtPlatformOperationsTest::openerThatFindsNoProgramIsHeard() {
  QFETCH(int, exitStatus);
  QFETCH(bool, heard);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString opener = folder.filePath("xdg-open");
  const QString go = folder.filePath("go");
  {
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1/seen'\n"
                                "while [ ! -e '%2' ]; do sleep 0.01; done\n"
                                "exit %3\n")
                     .arg(folder.path(), go)
                     .arg(exitStatus)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
  }
  QtPlatformOperations platform(nullptr);
  platform.set_opener(opener);
  std::vector<std::string> notOpened;
  platform.SetOnNotOpened(
      [&notOpened](const std::string& path) { notOpened.push_back(path); });
  const std::string path = "/tmp/F\xc3\xa4lle 2/Rcommands.html";

  QVERIFY(platform.OpenDocument(path));
  QVERIFY(notOpened.empty());
  QFile(go).open(QIODevice::WriteOnly);
  // Waits for the opener's end, which is heard as soon as it comes.
  QTRY_VERIFY_WITH_TIMEOUT(heard ? !notOpened.empty()
                                 : platform.runningOpeners() == 0 &&
                                       QFile::exists(folder.filePath("seen")),
                           kGenerousWait);
  QCOMPARE(notOpened,
           heard ? std::vector<std::string>{path} : std::vector<std::string>{});
  QFile seen(folder.filePath("seen"));
  QVERIFY(seen.open(QIODevice::ReadOnly));
  QCOMPARE(seen.readAll(), QByteArray::fromStdString(path));

  // No opener to start: false at once.
  platform.set_opener(folder.filePath("missing"));
  QVERIFY(!platform.OpenDocument(path));
}

}  // namespace quillfern

int main(int argc, char** argv) {
  quillfern::CQuillfernApp app(argc, argv);
  quillfern::QtPlatformOperationsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_platform_operations_test.moc"
