// The desktop program's command line, and the folder it names reaching the
// dialog's folder box and from there the run.
#include "app/desktop_arguments.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_dialog_controls.h"
#include "app/quillfern_dlg.h"
#include "app/test_support.h"
#include "dialog/flow_for_tests.h"

namespace quillfern {

using Action = DesktopArguments::Action;

class DesktopArgumentsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with parses() by the _data suffix and runs parses() once for each row.
  void parses_data();
  void parses();
  void folderFillsTheFolderBox();
};

void DesktopArgumentsTest::parses_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<bool>("early");
  QTest::addColumn<int>("action");
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("textStart");

  const QString version = QStringLiteral("quillfern " QUILLFERN_VERSION "\n");
  QTest::newRow("nothing") << QStringList{"quillfern"} << false
                           << int(Action::kShowDialog) << QString()
                           << QString();
  QTest::newRow("folder") << QStringList{"quillfern", "/cases/Saker Ø"} << false
                          << int(Action::kShowDialog)
                          << QStringLiteral("/cases/Saker Ø") << QString();
  QTest::newRow("several folders, the first")
      << QStringList{"quillfern", "/a", "/b"} << false
      << int(Action::kShowDialog) << QStringLiteral("/a") << QString();
  // A case file opened with the program gives its folder.
  static QTemporaryDir cases;
  const QString caseFile = cases.filePath(QStringLiteral("Case B.kvr"));
  QFile(caseFile).open(QIODevice::WriteOnly);
  QTest::newRow("a case file, its folder")
      << QStringList{"quillfern", caseFile} << false
      << int(Action::kShowDialog) << QFileInfo(caseFile).absolutePath()
      << QString();
  QTest::newRow("--version") << QStringList{"quillfern", "--version"} << false
                             << int(Action::kVersion) << QString() << version;
  QTest::newRow("-v early, beside an option Qt would take")
      << QStringList{"quillfern", "-platform", "offscreen", "-v"} << true
      << int(Action::kVersion) << QString() << version;
  QTest::newRow("--help, named as installed")
      << QStringList{"/usr/local/bin/quillfern", "--help"} << false
      << int(Action::kHelp) << QString()
      << QStringLiteral("Usage: quillfern [options] [FOLDER]\n");
  QTest::newRow("unknown option")
      << QStringList{"quillfern", "--bogus"} << false
      << int(Action::kUsageError) << QString()
      << QStringLiteral("quillfern: Unknown option 'bogus'.");
  QTest::newRow("unknown option, early: left for Qt and the full reading")
      << QStringList{"quillfern", "-platform", "offscreen"} << true
      << int(Action::kShowDialog) << QString() << QString();
}

void DesktopArgumentsTest::parses() {
  QFETCH(QStringList, arguments);
  QFETCH(bool, early);
  QFETCH(int, action);
  QFETCH(QString, folder);
  QFETCH(QString, textStart);
  const DesktopArguments parsed = ParseDesktopArguments(arguments, early);
  QCOMPARE(int(parsed.action), action);
  QCOMPARE(parsed.folder, folder);
  QVERIFY2(parsed.text.startsWith(textStart), qPrintable(parsed.text));
}

void DesktopArgumentsTest::folderFillsTheFolderBox() {
  testing::FakePlatform platform;
  // The recorder gets the addresses of calls and answer, and the dialog that of platform, so all
  // three are declared first and outlive the dialog.
  std::vector<testing::RunCall> calls;
  const BatchResult answer;
  CQuillfernDlg dialog(nullptr, testing::Recorder(&calls, &answer), &platform);
  dialog.SetFolderPath(QStringLiteral("/cases/Saker Ø"));
  dialog.show();
  auto* box = dialog.findChild<QLineEdit*>(QString::fromLatin1(kFolderPathId));
  // findChild() gives null for an unknown name; QVERIFY then leaves the test before box is used.
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), QStringLiteral("/cases/Saker Ø"));
  QTest::mouseClick(
      dialog.findChild<QPushButton*>(QString::fromLatin1(kCreateFileId)),
      Qt::LeftButton);
  // Checked before calls[0] is read: a failed QCOMPARE returns, so an empty list is not indexed.
  QCOMPARE(calls.size(), size_t{1});
  // The run takes the folder as a UTF-8 std::string; the Ø shows that the path survives the
  // conversion.
  QCOMPARE(QString::fromStdString(calls[0].folderPath),
           QStringLiteral("/cases/Saker Ø"));
}

}  // namespace quillfern

// Makes a QApplication, which the dialog's widgets need, before the slots run.
QTEST_MAIN(quillfern::DesktopArgumentsTest)
#include "desktop_arguments_test.moc"
