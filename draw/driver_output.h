// The reader of what R writes during a drawing run. Every byte is
// untrusted: a package's compiled code writes straight to the same pipes,
// and may print lines that look like the driver's own. Whatever comes, the
// reader keeps to bounded memory, ties outcomes to the pictures the script
// is expected to draw, and counts a picture as drawn only when its file
// was written in this run.
#ifndef QUILLFERN_DRAW_DRIVER_OUTPUT_H_
#define QUILLFERN_DRAW_DRIVER_OUTPUT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "draw/drawing_run.h"

namespace quillfern {

// Whether the picture at "path" (as R named it, absolute) is a regular file
// that this run wrote.
using PictureWrittenCheck = std::function<bool(const std::string& path)>;

class DriverOutput {
 public:
  // A line of standard output is kept up to this many bytes; the rest of
  // a longer one is left out, and such a line is never read as an event.
  static constexpr std::size_t kMaxLine = std::size_t{1} << 18;
  // R's output is kept for the report up to this size.
  static constexpr std::size_t kMaxOutput = std::size_t{1} << 20;

  // "result", "onProgress" and "written" must outlive the reader. Outcomes
  // go to result.pictures and R's output to result.rOutput.
  DriverOutput(int expectedPictures, const DrawProgressCallback& onProgress,
               const PictureWrittenCheck& written, DrawResult& result);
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

  bool packageMissing() const { return packageMissing_; }
  bool reachedEnd() const { return reachedEnd_; }
  int errors() const { return errors_; }
  const std::string& firstError() const { return firstError_; }
  // Pictures whose file this run wrote.
  int drawn() const { return drawn_; }

 private:
  void Output(std::string_view text);
  void Line(std::string_view line);
  void Event(std::string_view line);
  void Versions(std::string_view r, std::string_view packages);
  void Close(bool drawnByR);
  void Progress();

  const int expected_;
  const DrawProgressCallback& onProgress_;
  const PictureWrittenCheck& written_;
  DrawResult& result_;
  std::string pending_;    // an unfinished line
  bool overlong_ = false;  // the unfinished line passed kMaxLine
  std::string path_;       // where the open picture is written
  int done_ = 0;
  int drawn_ = 0;
  bool open_ = false;  // a picture was started and not yet closed
  bool toldVersions_ = false;
  bool packageMissing_ = false;
  bool reachedEnd_ = false;
  int errors_ = 0;
  std::string firstError_;
};

}  // namespace quillfern

#endif  // QUILLFERN_DRAW_DRIVER_OUTPUT_H_
