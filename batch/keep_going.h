// R lines that let a command script go on past a pedigree that the R
// package refuses to build or draw.
#ifndef QUILLFERN_BATCH_KEEP_GOING_H_
#define QUILLFERN_BATCH_KEEP_GOING_H_

#include <string_view>

namespace quillfern {

// The lines written right after the script header when the keep-going
// option is on; line ends are "\n" (the script writer makes them CR LF).
std::string_view KeepGoingLines();

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_KEEP_GOING_H_
