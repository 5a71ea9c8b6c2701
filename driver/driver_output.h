// The reader of what R writes during a drawing run. Every byte is
// untrusted: a package's compiled code writes straight to the same pipes,
// and may print lines that look like the driver's own. Whatever comes, the
// reader keeps to bounded memory, ties outcomes to the pictures the script
// is expected to draw, and counts a picture as drawn only when its file
// was written in this run.
#ifndef QUILLFERN_DRIVER_DRIVER_OUTPUT_H_
#define QUILLFERN_DRIVER_DRIVER_OUTPUT_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "driver/drawing_run.h"

namespace quillfern {

// What the run makes of the pictures R closes. R's word is a hint at most:
// the checker decides from the files themselves.
class PictureChecker {
 public:
  virtual ~PictureChecker() = default;
  // R closed the script's n-th picture (from 0); "rDrew" is whether R says
  // it did so without a problem, "rPath" where R says it wrote it. Sets
  // picture.drawn, and picture.error with the reason when R's word does not
  // hold and R gave none.
  virtual void Closed(std::size_t n, bool rDrew, const std::string& rPath,
                      PictureOutcome& picture) = 0;
  // The n-th picture was started and R ended, or was ended, before closing
  // it.
  virtual void Unfinished(std::size_t n, const std::string& rPath) = 0;
  // The script's case number "index" (from 0, in the order R met them),
  // whose pictures are [first, end), is over: R went on to the next case
  // or reached the script's end. "clean" when no statement of its section
  // (nor of the script's header) failed.
  virtual void CaseEnded(std::size_t index, std::size_t first,
                         std::size_t end, bool clean) = 0;
};

class DriverOutput {
 public:
  // A line of standard output is kept up to this many bytes; the rest of
  // a longer one is left out, and such a line is never read as an event.
  static constexpr std::size_t kMaxLine = std::size_t{1} << 18;
  // R's output is kept for the report up to this size.
  static constexpr std::size_t kMaxOutput = std::size_t{1} << 20;
  // The pictures' accounts (persons drawn apart, placeholders) are kept up
  // to this many bytes of names in all.
  static constexpr std::size_t kMaxAccount = std::size_t{1} << 20;

  // "result", "onProgress" and "checker" must outlive the reader. Outcomes
  // go to result.pictures and R's output to result.rOutput; the checker
  // decides from the files what R drew. "sharedKept" (when given) counts
  // the bytes of R's output kept by every reader of one run together, so
  // that the bound holds for the run, however many R processes it has.
  DriverOutput(int expectedPictures, const DrawProgressCallback& onProgress,
               PictureChecker& checker, DrawResult& result,
               std::atomic<std::size_t>* sharedKept = nullptr);
  DriverOutput(const DriverOutput&) = delete;
  DriverOutput& operator=(const DriverOutput&) = delete;

  // Bytes from R's standard error: kept as R's output.
  void StandardError(std::string_view bytes);
  // Bytes from R's standard output: the driver's event lines and whatever
  // else was printed there, in any pieces.
  void StandardOutput(std::string_view bytes);
  // R's standard output has ended; a last line without a line feed is
  // read.
  void Finish();

  // For a run whose cases R asks for one at a time: "ask" is called on
  // each "next" event, and each case handed out makes "more" pictures
  // expected. The asks come from R's output, as untrusted as the rest.
  void OnAsk(std::function<void()> ask) { ask_ = std::move(ask); }
  void Expect(int more);

  bool packageMissing() const { return packageMissing_; }
  // R's reason when the package is installed but does not load; empty
  // when it is not installed.
  const std::string& packageLoadError() const { return packageLoadError_; }
  bool reachedEnd() const { return reachedEnd_; }
  int errors() const { return errors_; }
  const std::string& firstError() const { return firstError_; }
  // Pictures whose file this run wrote.
  int drawn() const { return drawn_; }

 private:
  void Output(std::string_view text);
  // How much of "wanted" bytes may still be kept.
  std::size_t Room(std::size_t wanted);
  void StartCase();
  void EndCase();
  void Line(std::string_view line);
  // The fields of an event line.
  struct Fields;
  // An event line of the driver (see driver_protocol.h), without its mark.
  void Event(std::string_view line);
  // The events of the run, and those of the open picture; false when the
  // line is none of them.
  bool RunEvent(const Fields& field);
  bool PictureEvent(const Fields& field);
  void Versions(std::string_view r, std::string_view packages);
  void Close(bool drawnByR);
  void Progress();
  // Whether "bytes" more of account fit; marks the open picture cut if not.
  bool AccountRoom(std::size_t bytes);

  int expected_;
  const DrawProgressCallback& onProgress_;
  std::function<void()> ask_;
  PictureChecker& checker_;
  DrawResult& result_;
  std::atomic<std::size_t>* sharedKept_ = nullptr;
  bool outputCut_ = false;
  std::string pending_;    // an unfinished line
  bool overlong_ = false;  // the unfinished line passed kMaxLine
  std::string path_;       // where the open picture is written
  int done_ = 0;
  int drawn_ = 0;
  bool open_ = false;  // a picture was started and not yet closed
  bool toldVersions_ = false;
  bool packageMissing_ = false;
  std::string packageLoadError_;
  bool reachedEnd_ = false;
  int errors_ = 0;
  std::string firstError_;
  // The case being run: -1 before the first, in the script's header.
  long caseIndex_ = -1;
  std::size_t caseFirst_ = 0;  // its first picture
  bool caseClean_ = true;
  bool headerFailed_ = false;  // a statement before the first case failed
  std::size_t accountBytes_ = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRIVER_DRIVER_OUTPUT_H_
