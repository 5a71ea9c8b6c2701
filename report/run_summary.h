// The one line a dialog shows after a run: what was converted and drawn,
// and where the script went.
#ifndef QUILLFERN_REPORT_RUN_SUMMARY_H_
#define QUILLFERN_REPORT_RUN_SUMMARY_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "batch/platform_operations.h"
#include "driver/draw_outcome.h"

namespace quillfern {

// Pictures the run's script draws, summed over its cases.
int ExpectedPictureCount(const BatchResult& batch);

// Pictures of a drawing run that were current and so not drawn again.
int UnchangedPictureCount(const DrawResult& draw);

// Pictures of a drawing run with persons the package does not draw: drawn
// apart beside the family, or left out of the picture (named in the
// report).
struct PictureAccountCounts {
  int drawnApart = 0;
  int leftOut = 0;
};
PictureAccountCounts CountPictureAccounts(const DrawResult& draw);

// "All 57 pictures are current; none needed drawing" for a drawing run in
// which every picture was current, so that nothing was drawn; else empty.
// The status line, the report and the command line all say it so.
std::string AllCurrentText(const DrawResult& draw);

// What a run that left the subfolders out says of them when it found
// nothing to convert: "its subfolders hold 3 case files: " and "advice"
// (how to take them in, in the words of the program that says it). Empty
// when they hold none.
std::string SubfolderHint(std::size_t caseFilesBelow, std::string_view advice);

// For a folder with no case files: "no case files in "/cases"", followed
// by " or its subfolders" when they were included, else by "; " and
// SubfolderHint when the subfolders hold "caseFilesBelow" case files.
std::string NoCaseFilesText(const BatchResult& batch,
                            std::size_t caseFilesBelow,
                            std::string_view advice);

// For a run that had case files and converted none of them: "None of the 3
// case files could be converted" ("The one case file could not be
// converted"); else empty. Such a run has nothing for R to draw.
std::string NoneConvertedText(const BatchResult& batch);

// True when the run converted no case file: there were none, or none
// converted. R is not started for such a run.
bool NothingConverted(const BatchResult& batch);

// The first "count" case files that did not convert, each as
// "Case A.kvr: the file ends early (line 12)", in the case list's order.
std::vector<std::string> FirstRejections(const BatchResult& batch,
                                         std::size_t count);

// E.g. "4 of 6 files converted; 2 rejected. 9 of 9 pictures drawn (7
// unchanged). Script saved to /cases/Rcommands.R"; the part in brackets
// only when some pictures were current, and AllCurrentText when all were.
// Pictures with labels cut or overlapping, and those with persons drawn
// apart or left out, are counted, pointing to the report that names them. "draw" is null when R was not run. The
// listing's own entry is not counted as a file of the user's. For a run
// that wrote no script, the run's error.
//
// A run that converted nothing says so instead of counting: where there
// were no case files, NoCaseFilesText; where none converted,
// NoneConvertedText, the first rejections one to a line and a pointer to
// the report. Either adds, for a run without its subfolders, what the
// "caseFilesBelow" case files of the subfolders ask of the user.
std::string RunSummary(const BatchResult& batch, const DrawResult* draw,
                       std::size_t caseFilesBelow = 0);

// The rejections a status line names before it points to the report.
inline constexpr std::size_t kRejectionsShown = 3;

// What a dialog does once R has ended: where R or the package is missing,
// shows what to install (the script stays saved); where R ran, opens the
// report at "reportPath" when it was written ("reported"); after a cancel,
// nothing, since the status line names the report. False when the report
// was to be opened and the system could not open it.
bool HandOverDrawing(const DrawResult& draw, bool reported,
                     const std::string& reportPath,
                     PlatformOperations& platform);

}  // namespace quillfern

#endif  // QUILLFERN_REPORT_RUN_SUMMARY_H_
