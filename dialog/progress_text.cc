#include "dialog/progress_text.h"

#include <vector>

#include "casefile/text_encoding.h"
#include "drawing/batch_drawing.h"

namespace quillfern {

namespace {

constexpr std::string_view kEllipsis = "\xe2\x80\xa6";  // U+2026

// Where each character of "text" starts, and its end.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    char32_t ignored;
    const std::size_t length = DecodeUtf8Sequence(text.substr(i), &ignored);
    // A length of 0 would stall the loop, so such a byte is stepped over as one character.
    i += length == 0 ? 1 : length;
  }
  // The extra entry lets a tail of no characters start at the end of the text and come out empty.
  starts.push_back(text.size());
  return starts;
}

}  // namespace

std::string ProgressCountText(int done, int expected, int secondsLeft) {
  std::string text = std::to_string(done) + " of " + std::to_string(expected) +
                     " pictures drawn";
  if (done >= expected) return text;
  const std::string left = TimeLeftText(secondsLeft);
  if (!left.empty()) text += ", " + left;
  return text;
}

std::string ProgressCountText(const DrawProgress& progress) {
  const std::string unchanged =
      progress.unchanged > 0
          ? ", " + std::to_string(progress.unchanged) + " unchanged"
          : std::string();
  if (progress.done <= 0 && progress.unchanged >= 0)
    return std::to_string(progress.expected) + " to draw" + unchanged;
  std::string text = std::to_string(progress.done) + " of " +
                     std::to_string(progress.expected) + " pictures drawn" +
                     unchanged;
  // Once the last picture is done there is no time left to tell of, only
  // R's closing.
  if (progress.done >= progress.expected) return text;
  const std::string left = TimeLeftText(progress.secondsLeft);
  if (!left.empty()) text += ", " + left;
  return text;
}

std::string ProgressStartText(int expected) {
  return "Finding which of " + std::to_string(expected) +
         " pictures need drawing...";
}

std::string ProgressPictureText(const DrawProgress& progress) {
  if (!progress.current.empty()) return progress.current;
  if (progress.done <= 0) return "Starting R...";
  return {};
}

std::string ElideMiddle(std::string_view text, const FitsText& fits) {
  if (fits(text)) return std::string(text);
  const std::vector<std::size_t> starts = CharacterStarts(text);
  const std::size_t characters = starts.size() - 1;
  // The text with "kept" of its characters, half from each end.
  const auto shortened = [&](std::size_t kept) {
    // An odd count favours the head: 5 kept are 3 from the start and 2 from the end.
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    std::string result(text.substr(0, starts[head]));
    result += kEllipsis;
    result += text.substr(starts[characters - tail]);
    return result;
  };
  // The most characters that fit; fewer always fit no worse.
  std::size_t low = 0, high = characters;  // shortened(low) is the answer
  // The whole text has already failed, so "high" starts as too many. If 3 of 5 characters fit, 2
  // and 3 pass, 4 fails, and "low" ends at 3. shortened(0), the bare ellipsis, is never measured.
  while (low + 1 < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(shortened(middle))) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return shortened(low);
}

std::string WrapText(std::string_view text, const FitsText& fits) {
  std::string wrapped;
  std::size_t paragraphStart = 0;
  for (;;) {
    const std::size_t paragraphEnd = text.find('\n', paragraphStart);
    const std::string_view paragraph =
        text.substr(paragraphStart, paragraphEnd == std::string_view::npos
                                        ? std::string_view::npos
                                        : paragraphEnd - paragraphStart);
    if (paragraphStart > 0) wrapped += '\n';
    std::string line;
    std::size_t wordStart = 0;
    // With "<=", an empty paragraph or a trailing blank still yields one empty word; after the
    // last word "wordStart" is size + 1, which ends the loop.
    while (wordStart <= paragraph.size()) {
      std::size_t wordEnd = paragraph.find(' ', wordStart);
      if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
      const std::string_view word =
          paragraph.substr(wordStart, wordEnd - wordStart);
      const std::string longer =
          line.empty() ? std::string(word) : line + " " + std::string(word);
      // A line still empty takes its word unconditionally, so a leading blank is dropped.
      if (line.empty() || fits(longer)) {
        line = line.empty() ? ElideMiddle(word, fits) : longer;
      } else {
        wrapped += line + '\n';
        line = ElideMiddle(word, fits);
      }
      wordStart = wordEnd + 1;
    }
    wrapped += line;
    if (paragraphEnd == std::string_view::npos) break;
    paragraphStart = paragraphEnd + 1;
  }
  return wrapped;
}

}  // namespace quillfern
