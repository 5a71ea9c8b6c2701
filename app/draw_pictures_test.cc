// "Draw pictures", the keep-going tick, the status line and the save
// prompt's folder, wired through the dialog: a stand-in batch run or the
// real one, and a stand-in drawer. What the drawing run and the report do
// is tested in the core.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "app/draw_progress_dlg.h"
#include "app/qt_platform_operations.h"
#include "app/quillfern_app.h"
#include "app/quillfern_dlg.h"
#include "app/test_support.h"
#include "draw/fake_drawer_for_tests.h"

namespace quillfern {
namespace {

using testing::FakeDrawer;
using testing::FakePlatform;
using testing::ModalWatcher;
using testing::RecordingPlatform;

struct RunCall {
  std::string folderPath;
  bool includeSubdirectories = false;
  bool keepGoing = false;
  bool openScript = true;
};

// Records each call, writes a script at the answer's path as a run would,
// and answers with "answer".
BatchRunner Recorder(std::vector<RunCall>* calls, BatchResult answer) {
  return
      [calls, answer](const std::string& folderPath, bool includeSubdirectories,
                      PlatformOperations&, const BatchOptions& options) {
        calls->push_back({folderPath, includeSubdirectories, options.keepGoing,
                          options.openScript});
        if (answer.status == BatchStatus::kDone && !answer.scriptPath.empty()) {
          QFile script(ToQString(answer.scriptPath));
          if (script.open(QIODevice::WriteOnly)) script.write("# script\r\n");
        }
        return answer;
      };
}

CaseOutcome Case(const char* path, bool converted,
                 std::vector<const char*> pictures = {},
                 bool listingFile = false) {
  CaseOutcome outcome;
  outcome.path = path;
  outcome.converted = converted;
  outcome.listingFile = listingFile;
  for (const char* picture : pictures)
    outcome.pictures.push_back({"Pedigree plots", picture, picture});
  return outcome;
}

// A run of two converted cases with three pictures; its script goes to
// "folder".
BatchResult TwoCases(const QString& folder) {
  BatchResult batch;
  batch.total = 3;
  batch.converted = 2;
  batch.scriptPath = FromQString(QDir(folder).filePath("Rcommands.R"));
  batch.cases = {Case("Case A.kvr", true,
                      {"Case A - H1- Father.png", "Case A - H2-Unrelated.png"}),
                 Case("Case B.kvr", true, {"Case B - H1- Mother.png"}),
                 Case("fileNames.txt", false, {}, true)};
  return batch;
}

PictureOutcome Picture(const char* file, bool drawn) {
  PictureOutcome picture;
  picture.file = file;
  picture.drawn = drawn;
  return picture;
}

template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no control named %s", name);
  return child;
}

QString StatusLine(CQuillfernDlg& dialog) {
  return Child<QLabel>(&dialog, kStatusLineId)->text();
}

void Click(CQuillfernDlg& dialog, const char* id) {
  QTest::mouseClick(Child<QPushButton>(&dialog, id), Qt::LeftButton);
}

std::vector<std::string> Strings(std::initializer_list<QString> texts) {
  std::vector<std::string> result;
  for (const QString& text : texts) result.push_back(FromQString(text));
  return result;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(cannot be read)";
  return file.readAll();
}

}  // namespace

class DrawPicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void newControlsAndTheirStart();
  void tabOrderAndKeys();
  void keepGoingTickDecidesTheScript_data();
  void keepGoingTickDecidesTheScript();
  void drawPicturesShowsProgressAndCancelReachesTheDrawer();
  void drawPicturesOpensTheReport();
  void missingROrPackageIsToldAndTheScriptStays_data();
  void missingROrPackageIsToldAndTheScriptStays();
  void statusLineAfterCreateFile_data();
  void statusLineAfterCreateFile();
  void saveDialogOpensInTheCaseFolderThenWhereTheScriptWent();
  void secondDialogStartsAsTheFirstDid();
};

void DrawPicturesTest::newControlsAndTheirStart() {
  FakePlatform platform;
  FakeDrawer drawer;
  std::vector<RunCall> calls;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, {}), &platform, &drawer);

  QCOMPARE(Child<QPushButton>(&dialog, kDrawPicturesId)->text(),
           QStringLiteral("Draw pictures"));
  QVERIFY(!Child<QPushButton>(&dialog, kDrawPicturesId)->isDefault());
  auto* keepGoing = Child<QCheckBox>(&dialog, kKeepGoingId);
  QCOMPARE(keepGoing->text(),
           QStringLiteral("Keep going when R cannot draw a pedigree"));
  QVERIFY(keepGoing->isChecked());
  QCOMPARE(StatusLine(dialog), QString());
  auto* openReport = Child<QPushButton>(&dialog, kOpenReportId);
  QCOMPARE(openReport->text(), QStringLiteral("Open report"));
  QVERIFY(!openReport->isEnabled());
}

void DrawPicturesTest::tabOrderAndKeys() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  std::vector<RunCall> calls;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, TwoCases(output.path())),
                       &platform, &drawer);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));

  // Enter on "Draw pictures" draws.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(),
           Child<QWidget>(&dialog, kDrawPicturesId));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(calls.size(), size_t{1});
  QVERIFY(!calls[0].openScript);
  QCOMPARE(drawer.calls, 1);
  QVERIFY(dialog.isVisible());
  // The keyboard is back on the button once the progress window has gone.
  QTRY_COMPARE(QApplication::focusWidget(),
               Child<QWidget>(&dialog, kDrawPicturesId));

  // With a report to open, Tab reaches every control in reading order.
  QVERIFY(Child<QPushButton>(&dialog, kOpenReportId)->isEnabled());
  Child<QWidget>(&dialog, kCreateFileId)->setFocus();
  for (const char* next :
       {kDrawPicturesId, kCloseId, kFolderPathId, kBrowseId,
        kIncludeSubdirectoriesId, kKeepGoingId, kOpenReportId, kCreateFileId}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(),
             QString::fromLatin1(next));
  }
  // Space unticks "Keep going"; Enter on "Open report" opens the report.
  auto* keepGoing = Child<QCheckBox>(&dialog, kKeepGoingId);
  keepGoing->setFocus();
  QTest::keyClick(keepGoing, Qt::Key_Space);
  QVERIFY(!keepGoing->isChecked());
  Child<QWidget>(&dialog, kOpenReportId)->setFocus();
  platform.opened.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(platform.opened,
           Strings({QDir(output.path()).filePath("Rcommands.html")}));
}

void DrawPicturesTest::keepGoingTickDecidesTheScript_data() {
  QTest::addColumn<bool>("untick");
  QTest::addColumn<QString>("button");
  QTest::newRow("Create file, ticked") << false << QString(kCreateFileId);
  QTest::newRow("Create file, unticked") << true << QString(kCreateFileId);
  QTest::newRow("Draw pictures, ticked") << false << QString(kDrawPicturesId);
  QTest::newRow("Draw pictures, unticked") << true << QString(kDrawPicturesId);
}

void DrawPicturesTest::keepGoingTickDecidesTheScript() {
  QFETCH(bool, untick);
  QFETCH(QString, button);
  QTemporaryDir cases, output;
  QVERIFY(cases.isValid() && output.isValid());
  const QString scriptPath = QDir(output.path()).filePath("Rcommands.R");
  FakePlatform platform(FromQString(scriptPath));
  FakeDrawer drawer;
  CQuillfernDlg dialog(nullptr, RunBatch, &platform, &drawer);
  dialog.show();
  QTest::keyClicks(Child<QLineEdit>(&dialog, kFolderPathId), cases.path());
  if (untick)
    QTest::mouseClick(Child<QCheckBox>(&dialog, kKeepGoingId), Qt::LeftButton);

  Click(dialog, button.toLatin1().constData());

  // An empty folder: the script header and, ticked, the keep-going lines.
  const QByteArray header =
      "# -----------------------------------\r\n"
      "# The process may take a while, please\r\n"
      "# sit back and relax!\r\n"
      "# -----------------------------------\r\n"
      "# Starting the Kestrova package and setting paths\r\n"
      "foo = library(Kestrova, logical.return=TRUE)\r\n"
      "if(!foo)\r\n"
      "{ install.packages(\"Kestrova\"); library(Kestrova); }\r\n";
  const QByteArray script = ReadAll(scriptPath);
  if (untick) {
    QCOMPARE(script, header);
  } else {
    QVERIFY2(
        script.startsWith(header + "# -----------------------------------\r\n"
                                   "# Keep going: a pedigree that the Kestrova "
                                   "package refuses to build or to\r\n"),
        script.constData());
    QVERIFY2(script.endsWith("  invisible(NULL)\r\n}\r\n"
                             "\r\n"
                             "# Keep going: remove the definitions made "
                             "above, so that R's own\r\n"
                             "# functions are found again.\r\n"
                             "rm(png, plot, KestrovaPedigree, .keepGoing)\r\n"),
             script.constData());
    QVERIFY(!script.contains("\n\n"));
  }
  QCOMPARE(drawer.calls, button == kDrawPicturesId ? 1 : 0);
}

void DrawPicturesTest::drawPicturesShowsProgressAndCancelReachesTheDrawer() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  drawer.reports = {{0, 3, ""},
                    {1, 3, "Case A - H1- Father.png"},
                    {1, 3, "Case A - H2-Unrelated.png"}};
  drawer.waitForCancel = true;
  drawer.answer.status = DrawStatus::kCancelled;
  drawer.answer.message = "Drawing was cancelled.";
  drawer.answer.pictures = {Picture("Case A - H1- Father.png", true),
                            Picture("Case A - H2-Unrelated.png", false)};
  std::vector<RunCall> calls;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, TwoCases(output.path())),
                       &platform, &drawer);
  dialog.show();
  QTest::keyClicks(Child<QLineEdit>(&dialog, kFolderPathId), "/cases");

  // Taken while the progress window is shown: once it shows the second
  // picture, Cancel is pressed.
  QString title, count, picture, afterCancel;
  int barValue = -1, barMaximum = -1;
  bool ownedByDialog = false, stillShownAfterCancel = false;
  bool pressed = false;
  int ticks = 0;
  QTimer poll;
  poll.setInterval(10);
  connect(&poll, &QTimer::timeout, [&] {
    // Some thousand turns of the dialog's event loop without the progress
    // shown, or without R stopped after Cancel: it never will be.
    if (++ticks > 3000) drawer.giveUp = true;
    auto* progress =
        qobject_cast<CDrawProgressDlg*>(QApplication::activeModalWidget());
    if (pressed || progress == nullptr) return;
    auto* pictureLabel = Child<QLabel>(progress, kProgressPictureId);
    if (pictureLabel->text() != QStringLiteral("Case A - H2-Unrelated.png"))
      return;
    pressed = true;
    title = progress->windowTitle();
    ownedByDialog = progress->parentWidget() == &dialog;
    count = Child<QLabel>(progress, kProgressCountId)->text();
    picture = pictureLabel->text();
    barValue = Child<QProgressBar>(progress, kProgressBarId)->value();
    barMaximum = Child<QProgressBar>(progress, kProgressBarId)->maximum();
    QTest::mouseClick(Child<QPushButton>(progress, kProgressCancelId),
                      Qt::LeftButton);
    afterCancel = pictureLabel->text();
    stillShownAfterCancel = progress->isVisible();
  });
  poll.start();
  Click(dialog, kDrawPicturesId);
  poll.stop();

  QVERIFY(pressed);
  QCOMPARE(title, QStringLiteral("Drawing pictures"));
  QVERIFY(ownedByDialog);
  QCOMPARE(count, QStringLiteral("1 of 3 pictures drawn"));
  QCOMPARE(picture, QStringLiteral("Case A - H2-Unrelated.png"));
  QCOMPARE(barValue, 1);
  QCOMPARE(barMaximum, 3);
  QCOMPARE(afterCancel, QStringLiteral("Stopping R..."));
  QVERIFY(stillShownAfterCancel);
  QVERIFY(drawer.sawCancel);
  QCOMPARE(drawer.calls, 1);
  QVERIFY(drawer.thread != std::this_thread::get_id());
  QCOMPARE(drawer.seenScript,
           FromQString(QDir(output.path()).filePath("Rcommands.R")));
  QCOMPARE(drawer.seenExpected, 3);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  // Cancelled: nothing is opened, the status line says how far it got and
  // offers the report.
  QVERIFY(platform.messages.empty());
  QVERIFY(platform.opened.empty());
  QCOMPARE(StatusLine(dialog),
           "2 of 2 files converted. Drawing cancelled: 1 of 3 pictures "
           "drawn. Script saved to " +
               QDir(output.path()).filePath("Rcommands.R"));
  Click(dialog, kOpenReportId);
  QCOMPARE(platform.opened,
           Strings({QDir(output.path()).filePath("Rcommands.html")}));
}

void DrawPicturesTest::drawPicturesOpensTheReport() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  drawer.reports = {{0, 3, ""}, {3, 3, ""}};
  drawer.answer.status = DrawStatus::kDone;
  drawer.answer.pictures = {Picture("Case A - H1- Father.png", true),
                            Picture("Case A - H2-Unrelated.png", true),
                            Picture("Case B - H1- Mother.png", true)};
  std::vector<RunCall> calls;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, TwoCases(output.path())),
                       &platform, &drawer);
  dialog.show();
  QTest::keyClicks(Child<QLineEdit>(&dialog, kFolderPathId), "/cases");
  QTest::mouseClick(Child<QCheckBox>(&dialog, kIncludeSubdirectoriesId),
                    Qt::LeftButton);

  Click(dialog, kDrawPicturesId);

  QCOMPARE(calls.size(), size_t{1});
  QCOMPARE(calls[0].folderPath, std::string("/cases"));
  QVERIFY(calls[0].includeSubdirectories);
  QVERIFY(calls[0].keepGoing);
  // The script is not opened: the report is.
  QVERIFY(!calls[0].openScript);
  const QString report = QDir(output.path()).filePath("Rcommands.html");
  QCOMPARE(platform.opened, Strings({report}));
  QVERIFY(QFile::exists(report));
  QVERIFY(platform.messages.empty());
  QCOMPARE(StatusLine(dialog),
           "2 of 2 files converted. 3 of 3 pictures drawn. Script saved to " +
               QDir(output.path()).filePath("Rcommands.R"));
  QVERIFY(Child<QPushButton>(&dialog, kOpenReportId)->isEnabled());
}

void DrawPicturesTest::missingROrPackageIsToldAndTheScriptStays_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("message");
  QTest::newRow("R missing")
      << static_cast<int>(DrawStatus::kRMissing)
      << "R is not installed: install it from your distribution or CRAN.";
  QTest::newRow("package missing")
      << static_cast<int>(DrawStatus::kPackageMissing)
      << "The Kestrova package is not installed in R.";
}

void DrawPicturesTest::missingROrPackageIsToldAndTheScriptStays() {
  QFETCH(int, status);
  QFETCH(QString, message);
  QTemporaryDir output;
  QVERIFY(output.isValid());
  FakePlatform platform;
  FakeDrawer drawer;
  drawer.answer.status = static_cast<DrawStatus>(status);
  drawer.answer.message = FromQString(message);
  std::vector<RunCall> calls;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, TwoCases(output.path())),
                       &platform, &drawer);
  dialog.show();
  QTest::keyClicks(Child<QLineEdit>(&dialog, kFolderPathId), "/cases");

  Click(dialog, kDrawPicturesId);

  QCOMPARE(platform.messages, Strings({message}));
  QVERIFY(platform.opened.empty());
  QCOMPARE(ReadAll(QDir(output.path()).filePath("Rcommands.R")),
           QByteArray("# script\r\n"));
  QCOMPARE(StatusLine(dialog),
           "2 of 2 files converted. No pictures drawn. Script saved to " +
               QDir(output.path()).filePath("Rcommands.R"));
  QVERIFY(Child<QPushButton>(&dialog, kOpenReportId)->isEnabled());
}

void DrawPicturesTest::statusLineAfterCreateFile_data() {
  QTest::addColumn<int>("total");
  QTest::addColumn<int>("converted");
  QTest::addColumn<bool>("cancelled");
  QTest::addColumn<QString>("expected");
  QTest::newRow("all converted")
      << 3 << 2 << false << "2 of 2 files converted. Script saved to ";
  QTest::newRow("some rejected")
      << 6 << 4 << false
      << "4 of 6 files converted; 2 rejected. Script saved to ";
  QTest::newRow("nothing found")
      << 1 << 0 << false << "No case files found. Script saved to ";
  QTest::newRow("save prompt cancelled") << 0 << 0 << true << "";
}

void DrawPicturesTest::statusLineAfterCreateFile() {
  QFETCH(int, total);
  QFETCH(int, converted);
  QFETCH(bool, cancelled);
  QFETCH(QString, expected);
  QTemporaryDir output;
  QVERIFY(output.isValid());
  BatchResult answer;
  answer.total = total;
  answer.converted = converted;
  answer.scriptPath = FromQString(QDir(output.path()).filePath("Rcommands.R"));
  if (total == 3) answer = TwoCases(output.path());
  if (total == 1) answer.cases = {Case("fileNames.txt", false, {}, true)};
  if (cancelled) {
    answer = BatchResult();
    answer.status = BatchStatus::kCancelled;
  }
  FakePlatform platform;
  FakeDrawer drawer;
  std::vector<RunCall> calls;
  CQuillfernDlg dialog(nullptr, Recorder(&calls, answer), &platform, &drawer);
  dialog.show();
  QTest::keyClicks(Child<QLineEdit>(&dialog, kFolderPathId), "/cases");

  Click(dialog, kCreateFileId);

  QCOMPARE(calls.size(), size_t{1});
  QVERIFY(calls[0].openScript);
  QCOMPARE(drawer.calls, 0);
  auto* openReport = Child<QPushButton>(&dialog, kOpenReportId);
  if (cancelled) {
    QCOMPARE(StatusLine(dialog), QString());
    QVERIFY(!openReport->isEnabled());
    return;
  }
  QCOMPARE(StatusLine(dialog),
           expected + QDir(output.path()).filePath("Rcommands.R"));
  const QString report = QDir(output.path()).filePath("Rcommands.html");
  QVERIFY(QFile::exists(report));
  QVERIFY(platform.opened.empty());
  QVERIFY(openReport->isEnabled());
  QTest::mouseClick(openReport, Qt::LeftButton);
  QCOMPARE(platform.opened, Strings({report}));
}

void DrawPicturesTest::saveDialogOpensInTheCaseFolderThenWhereTheScriptWent() {
  QTemporaryDir casesA, casesB, output;
  QVERIFY(casesA.isValid() && casesB.isValid() && output.isValid());
  // The stand-in run asks for the save path as the real one does.
  BatchRunner askThenSave = [](const std::string&, bool,
                               PlatformOperations& platform,
                               const BatchOptions&) {
    BatchResult result;
    const std::optional<std::string> path = platform.AskSavePath();
    if (!path) {
      result.status = BatchStatus::kCancelled;
      return result;
    }
    result.scriptPath = *path;
    return result;
  };
  // The program's own save dialog.
  FakeDrawer drawer;
  drawer.answer.status = DrawStatus::kCancelled;
  CQuillfernDlg dialog(nullptr, askThenSave, nullptr, &drawer);
  dialog.show();
  auto* folder = Child<QLineEdit>(&dialog, kFolderPathId);

  QStringList openedIn;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* save = qobject_cast<QFileDialog*>(modal);
    if (save == nullptr) {
      modal->close();
      return;
    }
    openedIn << save->directory().absolutePath();
    save->setDirectory(output.path());
    save->selectFile(QStringLiteral("Rcommands.R"));
    static_cast<QDialog*>(save)->accept();  // public there
  });
  folder->setText(casesA.path());
  Click(dialog, kCreateFileId);
  Click(dialog, kDrawPicturesId);
  folder->setText(casesB.path());
  Click(dialog, kCreateFileId);

  QCOMPARE(openedIn,
           QStringList({casesA.path(), output.path(), casesB.path()}));
}

void DrawPicturesTest::secondDialogStartsAsTheFirstDid() {
  QTemporaryDir output;
  QVERIFY(output.isValid());
  RecordingPlatform platform;
  FakeDrawer drawer;
  drawer.answer.status = DrawStatus::kDone;
  std::vector<RunCall> calls;
  {
    CQuillfernDlg first(nullptr, Recorder(&calls, TwoCases(output.path())),
                        &platform, &drawer);
    first.show();
    Child<QLineEdit>(&first, kFolderPathId)->setText("/cases");
    Child<QCheckBox>(&first, kIncludeSubdirectoriesId)->setChecked(true);
    Child<QCheckBox>(&first, kKeepGoingId)->setChecked(false);
    Click(first, kCreateFileId);
    QVERIFY(!StatusLine(first).isEmpty());
  }
  CQuillfernDlg second(nullptr, Recorder(&calls, TwoCases(output.path())),
                       &platform, &drawer);
  second.show();

  QCOMPARE(Child<QLineEdit>(&second, kFolderPathId)->text(), QString());
  QVERIFY(!Child<QCheckBox>(&second, kIncludeSubdirectoriesId)->isChecked());
  QVERIFY(Child<QCheckBox>(&second, kKeepGoingId)->isChecked());
  QCOMPARE(StatusLine(second), QString());
  QVERIFY(!Child<QPushButton>(&second, kOpenReportId)->isEnabled());
  // Where the first dialog saved is not known to the second.
  Child<QLineEdit>(&second, kFolderPathId)->setText("/cases");
  Click(second, kCreateFileId);
  QCOMPARE(platform.saveFolders,
           (std::vector<std::string>{"/cases", "/cases"}));
  QCOMPARE(calls.size(), size_t{2});
  QVERIFY(!calls[0].keepGoing);
  QVERIFY(calls[1].keepGoing);
}

}  // namespace quillfern

int main(int argc, char** argv) {
  quillfern::CQuillfernApp app(argc, argv);
  quillfern::DrawPicturesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "draw_pictures_test.moc"
