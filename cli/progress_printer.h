// What the command line shows of a drawing run as it goes, and how it
// shows names on a terminal.
#ifndef QUILLFERN_CLI_PROGRESS_PRINTER_H_
#define QUILLFERN_CLI_PROGRESS_PRINTER_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "driver/draw_outcome.h"

namespace quillfern {

// A name as it may be shown on a terminal: control characters (C0, DEL and
// C1) and bytes that are not UTF-8 are written as escapes, so that a name
// cannot move the cursor, clear the screen or retitle the window.
std::string Printable(std::string_view name);

// "text" (printable UTF-8) cut to at most "room" terminal columns, with
// "…" where it was cut, always between two characters; wide East Asian
// characters take two columns. "*width" receives the columns taken.
std::string FitColumns(std::string_view text, int room, int* width);

// The progress of a drawing run on the error stream. On a terminal one
// status line is rewritten as each picture starts, never wider than the
// terminal's "columns" (0: not known, taken as 80), since a line that
// wrapped could not be rewritten in place; elsewhere (a log, a pipe) one
// line is written as each case's first picture starts. Both say about how
// long is left once that is known, and the count only goes up, by one, also
// when several R processes report out of order. "batch" and "report" must
// outlive the printer.
class ProgressPrinter {
 public:
  ProgressPrinter(const BatchResult& batch, std::ostream& report, bool terminal,
                  int columns);
  ProgressPrinter(const ProgressPrinter&) = delete;
  ProgressPrinter& operator=(const ProgressPrinter&) = delete;

  void operator()(const DrawProgress& progress);

  // Ends the status line, so that what follows starts on a line of its
  // own.
  void Finish();

 private:
  // The picture's name without ".png".
  static std::string ShortName(std::string name);

  std::ostream& report_;
  const bool terminal_;
  const int columns_;
  std::vector<const CaseOutcome*> caseOfPicture_;
  std::vector<bool> started_;  // by the picture's place in the script
  int lastDone_ = 0;
  std::size_t startedCount_ = 0;
  int shown_ = 0;  // columns of the status line on the screen
};

}  // namespace quillfern

#endif  // QUILLFERN_CLI_PROGRESS_PRINTER_H_
