// Helpers for the dialog tests and the screenshots: a platform that records
// what the batch run asks of it, a watcher for modal windows, which a test
// cannot reach otherwise because showing one blocks until it is closed, and
// a copy of a folder of cases for R to draw beside.
#ifndef QUILLFERN_APP_TEST_SUPPORT_H_
#define QUILLFERN_APP_TEST_SUPPORT_H_

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/fake_platform_for_tests.h"

namespace quillfern::testing {

// Hands every modal window that appears while it lives to "handler", once,
// in the order they appear. The handler must close the window, or the test
// hangs.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> handler)
      : handler_(std::move(handler)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  int seen() const { return seen_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_.data()) return;
    last_ = modal;
    ++seen_;
    handler_(modal);
  }

  std::function<void(QWidget*)> handler_;
  QTimer timer_;
  QPointer<QWidget> last_;
  int seen_ = 0;
};

// Copies the files below "from", at any depth, to "to"; false when one
// could not be copied.
inline bool CopyFolder(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
        !QFile::copy(file, target))
      return false;
  }
  return true;
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_APP_TEST_SUPPORT_H_
