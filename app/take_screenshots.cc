// Takes the dialog's pictures for the user guide from the program's own
// classes: the dialog after a run of the examples, the progress window
// mid-run, and the dialog after "Draw pictures" on a folder of damaged case
// files, whose long outcome the window grows for. A stand-in drawer takes
// its time over each picture, so that the progress window can be caught;
// nothing else is stood in for.
//   take_screenshots EXAMPLES_FOLDER DOCS_FOLDER   (on a display: xvfb-run)
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <utility>

#include "app/draw_progress_dlg.h"
#include "app/qt_platform_operations.h"
#include "app/quillfern_app.h"
#include "app/quillfern_dlg.h"
#include "app/test_support.h"
#include "batch/fake_platform_for_tests.h"
#include "drawing/fake_drawer_for_tests.h"

int main(int argc, char** argv) {
  using namespace quillfern;
  CQuillfernApp app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: take_screenshots EXAMPLES_FOLDER DOCS_FOLDER\n", stderr);
    return 2;
  }
  const QString docs = QString::fromLocal8Bit(argv[2]);
  // Shown in the pictures: a folder a user might have.
  const QString cases = QDir::temp().filePath("Kinship cases");
  if (QDir(cases).exists()) {
    std::fputs("the temporary folder already holds \"Kinship cases\"\n",
               stderr);
    return 1;
  }
  struct Removed {
    QString folder;
    ~Removed() { QDir(folder).removeRecursively(); }
  } removed{cases};
  if (!testing::CopyFolder(QString::fromLocal8Bit(argv[1]), cases)) return 1;
  testing::FakePlatform platform(
      FromQString(QDir(cases).filePath("Rcommands.R")));
  testing::SlowDrawer drawer(std::chrono::milliseconds(400));
  CQuillfernDlg dialog(nullptr, RunBatch, &platform, &drawer);
  dialog.show();
  dialog.findChild<QLineEdit*>(kFolderPathId)->setText(cases);
  dialog.findChild<QCheckBox*>(kIncludeSubdirectoriesId)->setChecked(true);

  bool tookProgress = false;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* progress =
        qobject_cast<CDrawProgressDlg*>(QApplication::activeModalWidget());
    if (tookProgress || progress == nullptr) return;
    if (!progress->findChild<QWidget*>(kProgressCountId)
             ->property("text")
             .toString()
             .startsWith(QStringLiteral("3 of")))
      return;
    tookProgress =
        progress->grab().save(QDir(docs).filePath("quillfern-progress.png"));
  });
  poll.start();
  QTimer::singleShot(500, [&] {
    dialog.findChild<QPushButton*>(kDrawPicturesId)->click();
    poll.stop();
    // The status line as the run left it.
    QApplication::processEvents();
    const bool tookDialog =
        dialog.grab().save(QDir(docs).filePath("quillfern-dialog.png"));

    // A folder whose case files are all damaged, beside a subfolder that
    // holds one: nothing for R, and the longest kind of outcome.
    const QString damaged = QDir(cases).filePath("Damaged");
    bool wrote = QDir().mkpath(damaged + "/2024");
    const std::pair<const char*, const char*> files[] = {
        {"Case 11.kvr", "#Output\r\n"},
        {"Case 12.kvr", "#Export of a spreadsheet\r\n"},
        {"Case 13.kvr", ""},
        {"readme.txt", "Cases of the old series, copied from the share.\r\n"}};
    for (const auto& [name, text] : files) {
      QFile file(QDir(damaged).filePath(QString::fromLatin1(name)));
      wrote = wrote && file.open(QIODevice::WriteOnly) && file.write(text) >= 0;
    }
    wrote = wrote && QFile::copy(QDir(cases).filePath("Paternity 2024-017.kvr"),
                                 damaged + "/2024/Paternity 2024-017.kvr");
    platform.savePath = FromQString(QDir(damaged).filePath("Rcommands.R"));
    dialog.findChild<QLineEdit*>(kFolderPathId)->setText(damaged);
    dialog.findChild<QCheckBox*>(kIncludeSubdirectoriesId)->setChecked(false);
    dialog.findChild<QPushButton*>(kDrawPicturesId)->click();
    QApplication::processEvents();
    const bool tookLong =
        wrote &&
        dialog.grab().save(QDir(docs).filePath("quillfern-dialog-long.png"));
    if (!tookProgress) std::fputs("no picture of the progress window\n", stderr);
    if (!tookDialog || !tookLong) std::fputs("no picture of the dialog\n", stderr);
    app.exit(tookProgress && tookDialog && tookLong ? 0 : 1);
  });
  return app.exec();
}
