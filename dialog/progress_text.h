// The texts of the progress window and the status line, the same in both
// toolkits, and how a text too long for its control is shortened: the
// toolkits only measure.
#ifndef QUILLFERN_DIALOG_PROGRESS_TEXT_H_
#define QUILLFERN_DIALOG_PROGRESS_TEXT_H_

#include <functional>
#include <string>
#include <string_view>

#include "driver/draw_outcome.h"

namespace quillfern {

// "340 of 870 pictures drawn, about 1 min left"; without the time left
// while it cannot be estimated yet ("secondsLeft" -1).
std::string ProgressCountText(int done, int expected, int secondsLeft = -1);

// The count line for a report: while nothing is drawn yet, what is to be
// drawn ("189 to draw, 267 unchanged"); then "3 of 189 pictures drawn, 267
// unchanged, about 1 min left". The unchanged part only when the drawer
// knows that some pictures were current.
std::string ProgressCountText(const DrawProgress& progress);

// The count line before the first report, while the drawer looks at which
// of the "expected" pictures need drawing.
std::string ProgressStartText(int expected);

// The picture line for a report: the picture being drawn, "Starting R..."
// before the first, or empty to keep what the line shows.
std::string ProgressPictureText(const DrawProgress& progress);

// Whether a text, as UTF-8, fits its control; the toolkit measures.
using FitsText = std::function<bool(std::string_view text)>;

// "text" itself when it fits; else as many of its characters as fit, the
// first half and the last half kept and "…" between them, cut only between
// characters (never inside a UTF-8 sequence; a byte that starts none counts
// as a character). At least "…".
std::string ElideMiddle(std::string_view text, const FitsText& fits);

// "text" broken into lines that fit: at blanks, and at its own "\n"; a word
// too long for a line of its own (a long path, say) is shortened in the
// middle by ElideMiddle. Lines are joined by "\n".
std::string WrapText(std::string_view text, const FitsText& fits);

}  // namespace quillfern

#endif  // QUILLFERN_DIALOG_PROGRESS_TEXT_H_
