// A drawing run on a thread of its own, so that the window that started it
// keeps handling its events, and can offer Cancel, while R draws.
#ifndef QUILLFERN_DIALOG_DRAWING_THREAD_H_
#define QUILLFERN_DIALOG_DRAWING_THREAD_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "batch/batch_run.h"
#include "drawing/picture_drawer.h"

namespace quillfern {

class DrawingThread {
 public:
  // What has happened since the news was last taken.
  struct News {
    std::optional<DrawProgress> progress;  // the latest report, if any
    bool finished = false;                 // the drawer has returned
  };

  // Starts "drawer" on the batch run's script at once; "redraw" draws every
  // picture, current or not. "wake" is called on the drawing
  // thread when there is news and none is waiting to be taken: reports that
  // come faster than they are taken replace each other instead of piling
  // up, however many R sends. "drawer" must outlive the object.
  DrawingThread(PictureDrawer& drawer, BatchResult batch, bool redraw,
                std::function<void()> wake);
  // Cancels a drawing that has not finished, and waits for it.
  ~DrawingThread();

  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;

  News TakeNews();
  // Asks the drawer to end R; it returns promptly.
  void Cancel() { cancel_ = true; }
  // Waits for the drawer and gives its result; once only.
  DrawResult Join();

 private:
  void Tell(const DrawProgress* progress, bool finished);

  std::function<void()> wake_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  News news_;
  bool woken_ = false;  // a wake is out that TakeNews has not answered
  DrawResult result_;
  std::thread thread_;
};

}  // namespace quillfern

#endif  // QUILLFERN_DIALOG_DRAWING_THREAD_H_
