// One press on "Draw pictures" in the real dialog with the real drawing
// run: R and the stand-in Kestrova package draw every picture of the
// examples, and the report is handed to the desktop's opener. Reported as
// skipped (exit status 77) where Rscript is not installed.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/qt_platform_operations.h"
#include "app/quillfern_app.h"
#include "app/quillfern_dlg.h"
#include "app/test_support.h"
#include "batch/fake_platform_for_tests.h"

namespace quillfern {
class DrawPicturesRTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void drawPicturesDrawsTheExamples();

 private:
  QTemporaryDir work_;
};

void DrawPicturesRTest::initTestCase() {
  QVERIFY(work_.isValid());
  // The stand-in package, installed into a library of the test's own.
  const QString library = work_.filePath("library");
  QVERIFY(QDir().mkpath(library));
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start(QStringLiteral("R"),
                {"CMD", "INSTALL", "--no-docs", "--library=" + library,
                 QStringLiteral(QUILLFERN_SOURCE_DIR "/tests/r/Kestrova")});
  QVERIFY(install.waitForFinished(300000));
  QVERIFY2(
      install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
      install.readAll().constData());
  qputenv("R_LIBS", QFile::encodeName(library));
  // The pictures are drawn beside the cases: a copy of them.
  QVERIFY(testing::CopyFolder(
      QStringLiteral(QUILLFERN_SOURCE_DIR "/examples/cases"),
      work_.filePath("cases")));
}

void DrawPicturesRTest::drawPicturesDrawsTheExamples() {
  const QString cases = work_.filePath("cases");
  const QString script = work_.filePath("Rcommands.R");
  testing::FakePlatform platform(FromQString(script));
  // The program's own batch run and drawer.
  CQuillfernDlg dialog(nullptr, RunBatch, &platform);
  dialog.show();
  dialog.findChild<QLineEdit*>(kFolderPathId)->setText(cases);
  dialog.findChild<QCheckBox*>(kIncludeSubdirectoriesId)->setChecked(true);

  QTest::mouseClick(dialog.findChild<QPushButton*>(kDrawPicturesId),
                    Qt::LeftButton);

  // The whole status line; the label shows it broken to its width.
  const QString status = dialog.findChild<QLabel*>(kStatusLineId)->toolTip();
  // Only the information before the run; no message about R.
  QVERIFY2(platform.messages.size() == 1,
           platform.messages.empty() ? "" : platform.messages.back().c_str());
  QCOMPARE(platform.opened, std::vector<std::string>{
                                FromQString(work_.filePath("Rcommands.html"))});
  QVERIFY2(QFile::exists(work_.filePath("Rcommands.html")), qPrintable(status));
  const char* pictures[] = {
      "Flood site B - Pedigrees/Holt.png",
      "Flood site B - Pedigrees/Moen.png",
      "Pedigree plots/Paternity 2019-004 - H1- Per Aas is the father.png",
      "Pedigree plots/Paternity 2019-004 - H2- Unrelated.png",
      "Pedigree plots/Paternity 2024-017 - H1- Erik Sand is the father.png",
      "Pedigree plots/Paternity 2024-017 - H2- Unrelated.png",
      "Archive/Pedigree plots/Paternity 2015-102 - H1- Nils Dahl is the "
      "father.png",
      "Archive/Pedigree plots/Paternity 2015-102 - H2- Unrelated.png",
  };
  for (const char* picture : pictures) {
    QFile file(QDir(cases).filePath(QString::fromUtf8(picture)));
    QVERIFY2(file.open(QIODevice::ReadOnly), picture);
    QVERIFY2(file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8), picture);
  }
  QVERIFY2(status.contains(QStringLiteral(" 8 of 8 pictures drawn")),
           qPrintable(status));
}

}  // namespace quillfern

int main(int argc, char** argv) {
  if (QStandardPaths::findExecutable(QStringLiteral("Rscript")).isEmpty()) {
    std::puts("Rscript not found: the dialog's drawing test is skipped");
    return 77;
  }
  quillfern::CQuillfernApp app(argc, argv);
  quillfern::DrawPicturesRTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "draw_pictures_r_test.moc"
