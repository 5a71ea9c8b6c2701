#include "drawing_session.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cases_table.h"

namespace quillfern {

namespace {

using namespace cpp11::literals;

// How often the session's thread looks for an interrupt while R draws.
constexpr std::chrono::milliseconds kWatchInterval{100};

// The thread that draws. Ending it, however the session's thread leaves
// its scope (an interrupt unwinds it), cancels the run, which ends R and
// everything R started, and waits for that.
class DrawingThread {
 public:
  template <typename Work>
  explicit DrawingThread(Work work)
      : thread_([this, work = std::move(work)] { work(cancel_); }) {}
  // Also runs after a normal finish, when setting the flag no longer matters because the result is
  // already stored. The join must come before the caller's locals go, since the work uses them by
  // reference.
  ~DrawingThread() {
    cancel_ = true;
    thread_.join();
  }
  // The running lambda holds "this" to reach cancel_, so the object must stay at one address.
  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;

 private:
  // Declared before thread_, and so initialized first: the thread may read the flag as soon as it
  // starts.
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

const char* Status(DrawStatus status) {
  switch (status) {
    case DrawStatus::kDone:
      return "done";
    case DrawStatus::kRMissing:
      return "r_missing";
    case DrawStatus::kPackageMissing:
      return "package_missing";
    case DrawStatus::kRFailed:
      return "r_failed";
    case DrawStatus::kCancelled:
      return "cancelled";
  }
  return "r_failed";
}

}  // namespace

DrawResult DrawFromSession(
    const BatchResult& batch, const BatchDrawOptions& options,
    const std::function<void(const DrawProgress&)>& onProgress) {
  // These locals stand outside the block that holds the thread, so they outlive it. While the
  // worker runs, the mutex guards all of them.
  std::mutex mutex;
  std::condition_variable wake;
  DrawProgress latest;
  bool changed = false;
  bool finished = false;
  DrawResult result;
  {
    DrawingThread thread([&](const std::atomic<bool>& cancel) {
      DrawResult drawn;
      // An exception that left the thread's function would terminate the whole R process, so it
      // becomes a failed result instead.
      try {
        drawn = DrawBatchPictures(
            batch, options,
            [&](const DrawProgress& progress) {
              const std::lock_guard lock(mutex);
              // Overwrites progress not yet shown: if three reports arrive before the session's
              // thread wakes, it shows the third only.
              latest = progress;
              changed = true;
              wake.notify_one();
            },
            cancel);
      } catch (const std::exception& e) {
        // Only memory can run out here; the drawing run itself never throws.
        drawn.status = DrawStatus::kRFailed;
        drawn.message = std::string("The drawing run failed: ") + e.what();
      }
      const std::lock_guard lock(mutex);
      result = std::move(drawn);
      finished = true;
      wake.notify_one();
    });
    for (;;) {
      DrawProgress shown;
      bool show = false;
      bool done = false;
      {
        std::unique_lock lock(mutex);
        // Returns at once on news, otherwise after the interval, so that an interrupt is noticed
        // even while no picture finishes.
        wake.wait_for(lock, kWatchInterval,
                      [&] { return changed || finished; });
        // Takes the news and clears the flag under the lock, but leaves the showing until the lock
        // is released, so that a slow R callback does not hold up the worker.
        show = std::exchange(changed, false);
        if (show) shown = latest;
        done = finished;
      }
      if (show && onProgress) onProgress(shown);
      // Comes after the showing, so progress reported just before the end still appears, and
      // before the interrupt check, so a finished run is returned.
      if (done) break;
      // cpp11 turns the interrupt into a C++ exception, which runs the destructor of "thread" on
      // its way out.
      cpp11::check_user_interrupt();
    }
  }
  // Needs no lock: the worker was joined at the end of the block above.
  return result;
}

namespace {

cpp11::writable::strings Strings(const std::vector<std::string>& texts) {
  cpp11::writable::strings strings;
  for (const std::string& text : texts)
    strings.push_back(cpp11::r_string(text));
  return strings;
}

// One row per expected picture: its case file, pedigree (or family),
// path, status, the package's refusal, and the persons it did not draw or
// added.
cpp11::writable::list PictureColumns(const BatchResult& batch,
                                     const DrawResult& draw) {
  cpp11::writable::strings file, pedigree, picture, status, refusal;
  cpp11::writable::list apart, leftOut, placeholders, illegible;
  cpp11::writable::integers width, height, cut, overlapping;
  cpp11::writable::strings vector, missingPerson;
  const auto count = [](int value) {
    return value < 0 ? NA_INTEGER : value;
  };
  std::size_t next = 0;
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.listingFile) continue;
    for (const ExpectedPicture& expected : outcome.pictures) {
      static const PictureOutcome kNotReached;
      const PictureOutcome& drawn =
          next < draw.pictures.size() ? draw.pictures[next] : kNotReached;
      ++next;
      file.push_back(cpp11::r_string(outcome.path));
      pedigree.push_back(cpp11::r_string(expected.title));
      std::string path = expected.folder;
      if (!path.empty() && path.back() != '/') path += '/';
      picture.push_back(cpp11::r_string(path + expected.file));
      status.push_back(!drawn.drawn      ? "not drawn"
                       : drawn.unchanged ? "unchanged"
                                         : "drawn");
      refusal.push_back(drawn.refused ? cpp11::r_string(drawn.reason)
                                      : cpp11::na<cpp11::r_string>());
      apart.push_back(Strings(drawn.drawnApart));
      leftOut.push_back(Strings(drawn.leftOut));
      std::vector<std::string> added;
      for (const PlaceholderParent& parent : drawn.placeholders) {
        added.push_back(parent.label +
                        (parent.father ? " (placeholder father of "
                                       : " (placeholder mother of ") +
                        parent.child + ")");
      }
      placeholders.push_back(Strings(added));
      missingPerson.push_back(drawn.noMissingPerson
                                  ? cpp11::r_string(std::string(
                                        PictureOutcome::kNoMissingPersonText))
                                  : cpp11::na<cpp11::r_string>());
      width.push_back(count(drawn.width > 0 ? drawn.width : -1));
      height.push_back(count(drawn.height > 0 ? drawn.height : -1));
      cut.push_back(count(drawn.cutLabels));
      overlapping.push_back(count(drawn.overlappingLabels));
      illegible.push_back(Strings(drawn.illegible));
      vector.push_back(drawn.vectorFile.empty()
                           ? cpp11::na<cpp11::r_string>()
                           : cpp11::r_string(drawn.vectorFile));
    }
  }
  return cpp11::writable::list(
      {"file"_nm = file, "pedigree"_nm = pedigree, "picture"_nm = picture,
       "status"_nm = status, "refusal"_nm = refusal, "drawn_apart"_nm = apart,
       "left_out"_nm = leftOut, "placeholders"_nm = placeholders,
       "missing_person_note"_nm = missingPerson,
       "width"_nm = width, "height"_nm = height, "cut_labels"_nm = cut,
       "overlapping_labels"_nm = overlapping, "illegible"_nm = illegible,
       "vector"_nm = vector});
}

}  // namespace

cpp11::writable::list DrawList(const BatchResult& batch,
                               const DrawResult& draw) {
  cpp11::writable::list list = BatchList(batch);
  cpp11::writable::integers drawn, refused, unchanged;
  cpp11::writable::strings reasons;
  std::size_t next = 0;  // the picture outcome of the next expected picture
  for (const CaseOutcome& outcome : batch.cases) {
    if (outcome.listingFile) continue;
    int drawnCount = 0, refusedCount = 0, unchangedCount = 0;
    // The distinct reasons in order of first appearance, as views into "draw". Refusals "loop",
    // "twins", "loop" count as 3 refused and give "loop; twins".
    std::vector<std::string_view> why;
    // "next" advances in the loop header, so the "continue" statements below cannot put later
    // pictures out of step.
    for (std::size_t i = 0; i < outcome.pictures.size(); ++i, ++next) {
      if (next >= draw.pictures.size()) continue;
      const PictureOutcome& picture = draw.pictures[next];
      if (picture.drawn) ++drawnCount;
      if (picture.unchanged) ++unchangedCount;
      if (!picture.refused) continue;
      ++refusedCount;
      bool known = false;
      for (std::string_view seen : why) known = known || seen == picture.reason;
      if (!known) why.push_back(picture.reason);
    }
    // One value per case, listing excluded, which keeps these columns as long as those of
    // BatchList.
    drawn.push_back(drawnCount);
    refused.push_back(refusedCount);
    unchanged.push_back(unchangedCount);
    std::string reason;
    for (std::string_view text : why) {
      if (!reason.empty()) reason += "; ";
      reason += text;
    }
    // Tests the list and not the joined text: a refusal with an empty reason gives "", and NA
    // means that nothing was refused.
    reasons.push_back(why.empty() ? cpp11::na<cpp11::r_string>()
                                  : cpp11::r_string(reason));
  }
  cpp11::writable::list cases(list["cases"]);
  cases.push_back("drawn"_nm = drawn);
  cases.push_back("refused"_nm = refused);
  cases.push_back("refusal_reason"_nm = reasons);
  cases.push_back("unchanged"_nm = unchanged);
  // Adding columns works on a separate vector, so it has to be stored back to reach the result.
  list["cases"] = cases;
  list.push_back("draw_status"_nm = Status(draw.status));
  list.push_back("draw_message"_nm = cpp11::r_string(draw.message));
  list.push_back("pictures"_nm = PictureColumns(batch, draw));
  return list;
}

}  // namespace quillfern
