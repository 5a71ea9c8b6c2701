// R lines that let a command script go on past a pedigree that the R
// package refuses to build or draw.
#ifndef QUILLFERN_BATCH_KEEP_GOING_H_
#define QUILLFERN_BATCH_KEEP_GOING_H_

#include <string_view>

namespace quillfern {

// The lines written right after the script header when the keep-going
// option is on; line ends are "\n" (the script writer makes them CR LF).
// They are the R code of keep_going.R, embedded by the build.
//
// The lines change nothing that the script writes later: they redefine, in
// R's global environment, the three functions that its statements call.
// KestrovaPedigree keeps a refusal as an object instead of stopping, and
// remembers the persons of every pedigree; plot draws such an object, or a
// pedigree that the package refuses to draw, as far as it can (unconnected
// symbols for a pedigree without links, else the reason) after a message
// that names the picture; png records that name. The picture file is still
// opened by png and closed by the script's own dev.off(), so no graphics
// device stays open and title() finds a plot to title.
std::string_view KeepGoingLines();

// The lines written at the end of a script that has the keep-going lines:
// they remove every definition those lines made, so that a session that
// sourced the script finds R's and the package's own functions again.
std::string_view KeepGoingEndLines();

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_KEEP_GOING_H_
