#include "dialog/progress_text.h"

#include "draw/batch_drawing.h"

namespace quillfern {

std::string ProgressCountText(int done, int expected, int secondsLeft) {
  std::string text = std::to_string(done) + " of " + std::to_string(expected) +
                     " pictures drawn";
  const std::string left = TimeLeftText(secondsLeft);
  if (!left.empty()) text += ", " + left;
  return text;
}

}  // namespace quillfern
