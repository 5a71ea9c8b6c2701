#include "cli/progress_printer.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/hex.h"
#include "base/utf8.h"
#include "casefile/text_encoding.h"
#include "drawing/batch_drawing.h"

namespace quillfern {

namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The code points that do not take one terminal column, as ranges in
// order: 0 for combining marks and invisible format characters, 2 for the
// wide and fullwidth characters of East Asian scripts and for emoji. Made
// from the Unicode Character Database at build time.
struct WidthRange {
  char32_t first;
  char32_t last;
  int columns;
};
constexpr WidthRange kWidths[] = {
#include "unicode_widths.inc"
};

// Terminal columns that a code point takes.
int Columns(char32_t point) {
  const auto* range = std::upper_bound(
      std::begin(kWidths), std::end(kWidths), point,
      [](char32_t p, const WidthRange& r) { return p < r.first; });
  if (range == std::begin(kWidths)) return 1;
  --range;
  return point <= range->last ? range->columns : 1;
}

}  // namespace

// A name as it may be shown on a terminal: control characters (C0, DEL and
// C1) and bytes that are not UTF-8 are written as escapes, so that a name
// cannot move the cursor, clear the screen or retitle the window.
std::string Printable(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  const auto escape = [&](unsigned value, bool wide) {
    shown += wide ? "\\u00" : "\\x";
    AppendHex(std::string(1, static_cast<char>(value)), shown);
  };
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7f) {
      escape(byte, false);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      shown += static_cast<char>(byte);
      ++i;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = DecodeUtf8Sequence(name.substr(i), &point);
    if (length == 0) {
      escape(byte, false);
      ++i;
    } else if (point >= 0x80 && point <= 0x9f) {
      escape(point, true);
      i += length;
    } else {
      shown.append(name.substr(i, length));
      i += length;
    }
  }
  return shown;
}

// "text" (printable UTF-8) cut to at most "room" columns, with "…" where it
// was cut, always between two characters. "*width" receives the columns
// taken.
std::string FitColumns(std::string_view text, int room, int* width) {
  std::vector<std::pair<std::size_t, int>> ends;  // byte end, columns so far
  int columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t point = 0;
    std::size_t length = DecodeUtf8Sequence(text.substr(i), &point);
    if (length == 0) {  // not expected after Printable: one column a byte
      length = 1;
      point = '?';
    }
    i += length;
    columns += Columns(point);
    ends.emplace_back(i, columns);
  }
  if (columns <= room) {
    *width = columns;
    return std::string(text);
  }
  // Room for the ellipsis, then as many whole characters as fit.
  std::size_t cut = 0;
  int cutColumns = 0;
  for (const auto& [end, taken] : ends) {
    if (taken > room - 1) break;
    cut = end;
    cutColumns = taken;
  }
  if (room < 1) {
    *width = 0;
    return {};
  }
  *width = cutColumns + 1;
  return std::string(text.substr(0, cut)) + "\u2026";
}

ProgressPrinter::ProgressPrinter(const BatchResult& batch, std::ostream& report,
                                 bool terminal, int columns)
    : report_(report), terminal_(terminal), columns_(columns) {
  for (const CaseOutcome& outcome : batch.cases) {
    for (std::size_t i = 0; i < outcome.pictures.size(); ++i)
      caseOfPicture_.push_back(i == 0 ? &outcome : nullptr);
  }
  started_.assign(caseOfPicture_.size(), false);
}

void ProgressPrinter::operator()(const DrawProgress& progress) {
  // The report before R starts names no picture: the lines name each
  // picture as it starts.
  if (progress.done == 0 && progress.current.empty() && progress.index < 0)
    return;
  // Each picture is told as it starts and again as it ends; with several
  // R processes the two kinds interleave. A picture counts once, when it
  // is first told, so that the count goes up by one at a time.
  const bool indexed =
      progress.index >= 0 &&
      static_cast<std::size_t>(progress.index) < started_.size();
  if (indexed) {
    const auto index = static_cast<std::size_t>(progress.index);
    if (started_[index]) return;
    started_[index] = true;
  } else {
    // Told in the script's order: an end repeats the name with one more
    // done.
    if (progress.done != lastDone_) {
      lastDone_ = progress.done;
      return;
    }
  }
  const std::size_t index =
      indexed ? static_cast<std::size_t>(progress.index) : startedCount_;
  const int expected = std::max(progress.expected, 0);
  if (startedCount_ < static_cast<std::size_t>(expected)) ++startedCount_;
  std::string count =
      std::to_string(startedCount_) + "/" + std::to_string(expected);
  const std::string left = TimeLeftText(progress.secondsLeft);
  if (!left.empty()) count += ", " + left;
  if (terminal_) {
    // One column short of the width: a line that fills the last column
    // makes some terminals wrap.
    const int limit = std::max((columns_ > 0 ? columns_ : 80) - 1, 1);
    int width = 0;
    std::string line = FitColumns("drawing " + count, limit, &width);
    const int room = limit - width - 4;  // ': "' and '"'
    if (room >= 2) {
      int nameWidth = 0;
      const std::string name =
          FitColumns(Printable(ShortName(progress.current)), room, &nameWidth);
      line += ": \"" + name + "\"";
      width += nameWidth + 4;
    }
    // Blanks over what is left of a longer line before.
    if (width < shown_)
      line.append(static_cast<std::size_t>(shown_ - width), ' ');
    shown_ = width;
    report_ << '\r' << line << std::flush;
  } else if (index < caseOfPicture_.size() && caseOfPicture_[index]) {
    const CaseOutcome& outcome = *caseOfPicture_[index];
    report_ << "drawing " << count << ": " << Printable(outcome.path) << " ("
            << Counted(outcome.pictures.size(), "picture", "pictures") << ")\n";
  }
}

void ProgressPrinter::Finish() {
  if (terminal_ && shown_ > 0) report_ << '\n';
  shown_ = 0;
}

std::string ProgressPrinter::ShortName(std::string name) {
  if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
  return name;
}

}  // namespace quillfern
