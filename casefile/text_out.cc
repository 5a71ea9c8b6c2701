/*
 * Writes through raw pointers into a string sized ahead of its text, and cuts the unused tail off
 * in Finish.
 */
#include "casefile/text_out.h"

#include <algorithm>

namespace quillfern {

StringTextOut::StringTextOut(std::string& text, std::size_t expectedSize)
    : text_(text) {
  const std::size_t start = text_.size();
  text_.resize(start + expectedSize);
  next_ = text_.data() + start;
  end_ = text_.data() + text_.size();
}

void StringTextOut::Finish() {
  text_.resize(static_cast<std::size_t>(next_ - text_.data()));
  next_ = end_ = text_.data() + text_.size();
}

void StringTextOut::Overflow(std::string_view text) {
  const std::size_t used = static_cast<std::size_t>(next_ - text_.data());
  // Doubling keeps repeated growth cheap; the offset "used" stays valid when resizing moves the
  // bytes, where next_ would dangle.
  text_.resize(std::max(2 * text_.size(), used + text.size()));
  std::memcpy(text_.data() + used, text.data(), text.size());
  next_ = text_.data() + used + text.size();
  end_ = text_.data() + text_.size();
}

}  // namespace quillfern
