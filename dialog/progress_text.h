// The progress window's count line, the same in both toolkits.
#ifndef QUILLFERN_DIALOG_PROGRESS_TEXT_H_
#define QUILLFERN_DIALOG_PROGRESS_TEXT_H_

#include <string>

namespace quillfern {

// "340 of 870 pictures drawn, about 1 min left"; without the time left
// while it cannot be estimated yet ("secondsLeft" -1).
std::string ProgressCountText(int done, int expected, int secondsLeft = -1);

}  // namespace quillfern

#endif  // QUILLFERN_DIALOG_PROGRESS_TEXT_H_
