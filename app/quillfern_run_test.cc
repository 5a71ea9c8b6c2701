// One real batch run driven from the dialog, with a stand-in save prompt:
// the command script on disk is compared whole.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "app/qt_platform_operations.h"
#include "app/quillfern_app.h"
#include "app/quillfern_dlg.h"
#include "app/test_support.h"
#include "batch/script_for_tests.h"
#include "convert/case_text_for_tests.h"

namespace quillfern {

class QuillfernRunTest : public QObject {
  Q_OBJECT

 private slots:
  void createFileWritesTheScript();
};

void QuillfernRunTest::createFileWritesTheScript() {
  QTemporaryDir cases, output;
  QVERIFY(cases.isValid() && output.isValid());
  const std::string caseText =
      testing::OrdinaryCase({{"Father", true}, {"Child", false}}, {},
                            {{"H1: Father", {{0, 1}}}, {"H2/Unrelated", {}}});
  {
    QFile file(cases.filePath("Case A.kvr"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(caseText.data(), static_cast<qint64>(caseText.size()));
  }
  testing::FakePlatform platform;
  const std::string scriptPath =
      FromQString(QDir(output.path()).filePath("Rcommands.R"));
  platform.savePath = scriptPath;
  BatchResult result;
  result.status = BatchStatus::kCancelled;
  CQuillfernDlg dialog(
      nullptr,
      [&result](const std::string& folderPath, bool includeSubdirectories,
                PlatformOperations& platform, const BatchOptions& options) {
        result = RunBatch(folderPath, includeSubdirectories, platform, options);
        return result;
      },
      &platform);
  dialog.show();
  QTest::keyClicks(dialog.findChild<QLineEdit*>(kFolderPathId), cases.path());
  // Unticked, "Keep going" adds nothing to the script.
  dialog.findChild<QCheckBox*>(kKeepGoingId)->setChecked(false);
  QTest::mouseClick(dialog.findChild<QPushButton*>(kCreateFileId),
                    Qt::LeftButton);

  QCOMPARE(static_cast<int>(result.status),
           static_cast<int>(BatchStatus::kDone));
  QCOMPARE(platform.messages,
           std::vector<std::string>{std::string(testing::kInformationMessage)});
  QCOMPARE(platform.savePrompts, 1);
  QCOMPARE(platform.opened, std::vector<std::string>{scriptPath});
  // "Case A.kvr" is listed first, before the listing's own entry.
  const std::string expected =
      std::string(testing::kScriptHeader) +
      testing::WithCrLf(
          "\n"
          "# 1 out of 2 files processed\n"
          "mainDir <- \"" +
          FromQString(cases.path()) +
          "\"\n"
          "subDir <- \"Pedigree plots\"\n"
          "dir.create(file.path(mainDir, subDir), showWarnings = FALSE)\n"
          "setwd(file.path(mainDir, subDir))\n"
          "ped1 <- KestrovaPedigree(id=c(\"Father\",\"Child\"), "
          "dadid=c(NA,\"Father\"), momid=c(NA,NA), "
          "sex=c(\"male\",\"female\"))\n"
          "affected1 <- c(0,0,0)\n"
          "ped2 <- KestrovaPedigree(id=c(\"Father\",\"Child\"), "
          "dadid=c(NA,NA), momid=c(NA,NA), sex=c(\"male\",\"female\"))\n"
          "affected2 <- c(0,0)\n"
          "pedigrees <- list(ped1,ped2)\n"
          "\n"
          "png(\"Case A - H1- Father.png\", width=500, height=450)\n"
          "plot(ped1, affected=affected1,cex=0.6, mar = c(4, 2, 4, 2), "
          "angle=45, density=25); title(\"H1- Father\");\n"
          "dev.off()\n"
          "png(\"Case A - H2-Unrelated.png\", width=500, height=450)\n"
          "plot(ped2, affected=affected2,cex=0.6, mar = c(4, 2, 4, 2), "
          "angle=45, density=25); title(\"H2/Unrelated\");\n"
          "dev.off()\n");
  QFile script(QString::fromStdString(scriptPath));
  QVERIFY(script.open(QIODevice::ReadOnly));
  QCOMPARE(script.readAll().toStdString(), expected);
  // The listing is gone; the case file is all the folder holds.
  QCOMPARE(QDir(cases.path()).entryList(QDir::Files | QDir::Hidden),
           QStringList{"Case A.kvr"});
}

}  // namespace quillfern

int main(int argc, char** argv) {
  quillfern::CQuillfernApp app(argc, argv);
  quillfern::QuillfernRunTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "quillfern_run_test.moc"
