/*
 * Runs a drawer on a thread of its own: Tell keeps its newest report under the mutex and wakes the
 * window once, until TakeNews collects the report and re-arms the wake.
 */
#include "dialog/drawing_thread.h"

#include <utility>

namespace quillfern {

DrawingThread::DrawingThread(PictureDrawer& drawer, BatchResult batch,
                             bool redraw, std::function<void()> wake)
    : wake_(std::move(wake)) {
  thread_ = std::thread([this, &drawer, batch = std::move(batch), redraw] {
    DrawResult result = drawer.DrawBatch(
        batch, redraw,
        [this](const DrawProgress& progress) { Tell(&progress, false); },
        cancel_);
    // The result is in place before anyone can learn that it is.
    result_ = std::move(result);
    Tell(nullptr, true);
  });
}

DrawingThread::~DrawingThread() {
  if (thread_.joinable()) {
    // After Join the thread is no longer joinable, so nothing is cancelled here.
    cancel_ = true;
    thread_.join();
  }
}

void DrawingThread::Tell(const DrawProgress* progress, bool finished) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress != nullptr) news_.progress = *progress;
    if (finished) news_.finished = true;
    wake = !woken_;
    woken_ = true;
  }
  // Outside the lock, so a wake that calls TakeNews directly cannot deadlock.
  if (wake) wake_();
}

DrawingThread::News DrawingThread::TakeNews() {
  std::lock_guard<std::mutex> lock(mutex_);
  News news = news_;
  // Only the progress is cleared; finished stays set for later calls.
  news_.progress.reset();
  woken_ = false;
  return news;
}

DrawResult DrawingThread::Join() {
  if (thread_.joinable()) thread_.join();
  return std::move(result_);
}

}  // namespace quillfern
