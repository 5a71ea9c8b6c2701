// Takes the dialog's pictures for the README from the program's own
// classes: the dialog after a run of the examples, and the progress window
// mid-run. A stand-in drawer takes its time over each picture, so that the
// progress window can be caught; nothing else is stood in for.
//   take_screenshots EXAMPLES_FOLDER DOCS_FOLDER   (on a display: xvfb-run)
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/draw_progress_dlg.h"
#include "app/qt_platform_operations.h"
#include "app/quillfern_app.h"
#include "app/quillfern_dlg.h"
#include "batch/fake_platform_for_tests.h"

namespace quillfern {
namespace {

// Draws nothing: reports the run's pictures one by one, slowly.
class SlowDrawer : public PictureDrawer {
 public:
  DrawResult Draw(const std::string&, int expectedPictures,
                  const DrawProgressCallback& onProgress,
                  const std::atomic<bool>& cancel) override {
    const char* names[] = {"Holt.png", "Moen.png",
                           "Paternity 2019-004 - H1- Per Aas is the father.png",
                           "Paternity 2019-004 - H2- Unrelated.png"};
    DrawResult result;
    for (int done = 0; done < expectedPictures && !cancel; ++done) {
      const std::string name = names[done % 4];
      onProgress({done, expectedPictures, name});
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      PictureOutcome picture;
      picture.file = name;
      picture.drawn = true;
      result.pictures.push_back(picture);
    }
    onProgress({expectedPictures, expectedPictures, ""});
    return result;
  }
};

bool CopyFolder(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
        !QFile::copy(file, target))
      return false;
  }
  return true;
}

}  // namespace
}  // namespace quillfern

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
  if (!CopyFolder(QString::fromLocal8Bit(argv[1]), cases)) return 1;
  testing::FakePlatform platform(
      FromQString(QDir(cases).filePath("Rcommands.R")));
  SlowDrawer drawer;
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
    app.exit(tookProgress && tookDialog ? 0 : 1);
  });
  return app.exec();
}
