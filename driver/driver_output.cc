#include "driver/driver_output.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "base/fields.h"
#include "base/hex.h"
#include "driver/driver_protocol.h"

namespace quillfern {

namespace {

constexpr std::string_view kOutputCut = "\n[R's further output is left out]\n";
constexpr std::string_view kLineCut = " [the rest of this line is left out]";

// The text of a hex field; empty when the field is not one.
std::string FromHex(std::string_view field) {
  return FromHexField(field).value_or(std::string());
}

// A whole number field of at most nine digits; -1 when it is not one.
int Count(std::string_view field) {
  int value = -1;
  if (field.empty() || field.size() > 9) return -1;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return -1;
  return value;
}

}  // namespace

DriverOutput::DriverOutput(int expectedPictures,
                           const DrawProgressCallback& onProgress,
                           PictureChecker& checker, DrawResult& result,
                           std::atomic<std::size_t>* sharedKept)
    : expected_(std::max(expectedPictures, 0)),
      onProgress_(onProgress),
      checker_(checker),
      result_(result),
      sharedKept_(sharedKept) {}

std::size_t DriverOutput::Room(std::size_t wanted) {
  if (!sharedKept_) {
    const std::size_t kept = result_.rOutput.size();
    return kept >= kMaxOutput ? 0 : std::min(wanted, kMaxOutput - kept);
  }
  // Claimed from what every reader of the run has kept.
  std::size_t kept = sharedKept_->load();
  for (;;) {
    if (kept >= kMaxOutput) return 0;
    const std::size_t room = std::min(wanted, kMaxOutput - kept);
    if (sharedKept_->compare_exchange_weak(kept, kept + room)) return room;
  }
}

void DriverOutput::Output(std::string_view text) {
  if (outputCut_ || text.empty()) return;
  const std::size_t room = Room(text.size());
  result_.rOutput.append(text.substr(0, room));
  if (room < text.size()) {
    result_.rOutput += kOutputCut;
    outputCut_ = true;
  }
}

void DriverOutput::StandardError(std::string_view bytes) { Output(bytes); }

void DriverOutput::StandardOutput(std::string_view bytes) {
  // Only the new bytes are searched for line ends, so that a long line
  // arriving in many pieces costs no more than its length.
  for (;;) {
    const std::size_t lineFeed = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lineFeed);
    if (!overlong_) {
      const std::size_t room = kMaxLine - pending_.size();
      if (piece.size() > room) overlong_ = true;
      if (lineFeed != std::string_view::npos && pending_.empty() &&
          !overlong_) {
        Line(piece);
      } else {
        pending_.append(piece.substr(0, room));
      }
    }
    if (lineFeed == std::string_view::npos) return;
    if (overlong_) {
      // Shown as text; a line this long is never one of the driver's.
      Output(pending_);
      Output(kLineCut);
      Output("\n");
    } else if (!pending_.empty()) {
      Line(pending_);
    }
    pending_.clear();
    overlong_ = false;
    bytes.remove_prefix(lineFeed + 1);
  }
}

void DriverOutput::Finish() {
  if (!pending_.empty() || overlong_) StandardOutput("\n");
  // R ended with a picture open: whatever it left of it is not a picture.
  if (open_) {
    checker_.Unfinished(result_.pictures.size() - 1, path_);
    open_ = false;
  }
}

void DriverOutput::StartCase() {
  ++caseIndex_;
  caseFirst_ = result_.pictures.size();
  caseClean_ = true;
}

void DriverOutput::EndCase() {
  if (caseIndex_ < 0) {
    // The script's header: a failure there may touch every case.
    if (!caseClean_) headerFailed_ = true;
    return;
  }
  checker_.CaseEnded(static_cast<std::size_t>(caseIndex_), caseFirst_,
                     result_.pictures.size(), caseClean_ && !headerFailed_);
}

void DriverOutput::Line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.starts_with(driver_protocol::kEventMark)) {
    Event(line.substr(driver_protocol::kEventMark.size()));
    return;
  }
  Output(line);
  Output("\n");
}

// The fields of an event line: its name, then at most four more (no
// event has more).
struct DriverOutput::Fields {
  explicit Fields(std::string_view line) {
    ForEachField(line, ' ', kMost,
                 [this](std::string_view field) { fields[count++] = field; });
  }
  std::string_view operator[](std::size_t i) const {
    return i < count ? fields[i] : std::string_view();
  }

  static constexpr std::size_t kMost = 5;
  std::string_view fields[kMost];
  std::size_t count = 0;
};

void DriverOutput::Event(std::string_view line) {
  const Fields fields(line);
  if (RunEvent(fields) || (open_ && PictureEvent(fields))) return;
  // Not an event of this run: a picture beyond those expected, or a line
  // that only looks like the driver's. It is R's output.
  Output(driver_protocol::kEventMark);
  Output(line);
  Output("\n");
}

bool DriverOutput::RunEvent(const Fields& field) {
  const std::string_view event = field[0];
  const std::size_t started = result_.pictures.size();
  if (event == "case" && !reachedEnd_) {
    if (open_) Close(false);
    EndCase();
    StartCase();
  } else if (event == "start" && started < static_cast<std::size_t>(expected_)) {
    // A picture left open failed; it is done all the same, so that the
    // count goes on.
    if (open_) Close(false);
    PictureOutcome picture;
    picture.file = FromHex(field[1]);
    path_ = FromHex(field[2]);
    result_.pictures.push_back(std::move(picture));
    open_ = true;
    Progress();
  } else if (event == "done" && open_) {
    Close(field[1] == "1");
  } else if (event == "error") {
    std::string message = FromHex(field[1]);
    if (errors_ < std::numeric_limits<int>::max()) ++errors_;
    if (firstError_.empty()) firstError_ = message;
    caseClean_ = false;
    if (open_ && result_.pictures.back().error.empty())
      result_.pictures.back().error = std::move(message);
  } else if (event == "versions" && started == 0 && !toldVersions_) {
    toldVersions_ = true;
    Versions(FromHex(field[1]), FromHex(field[2]));
  } else if (event == "package-missing" && started == 0) {
    packageMissing_ = true;
    packageLoadError_ = FromHex(field[1]);
  } else if (event == "next" && ask_ && !reachedEnd_) {
    ask_();
  } else if (event == "end" && !reachedEnd_) {
    if (open_) Close(false);
    EndCase();
    reachedEnd_ = true;
  } else {
    return false;
  }
  return true;
}

bool DriverOutput::PictureEvent(const Fields& field) {
  const std::string_view event = field[0];
  PictureOutcome& picture = result_.pictures.back();
  if (event == "refused") {
    picture.refused = true;
    picture.personsOnly = field[1] == "persons";
    picture.reason = FromHex(field[2]);
  } else if (event == "apart" && (field[1] == "drawn" || field[1] == "named") &&
             FromHexField(field[2])) {
    std::string name = FromHex(field[2]);
    if (AccountRoom(name.size())) {
      (field[1] == "drawn" ? picture.drawnApart : picture.leftOut)
          .push_back(std::move(name));
    }
  } else if (event == "apart" && field[1] == "stray") {
    picture.noMissingPerson = true;
  } else if (event == "added" &&
             (field[2] == "father" || field[2] == "mother") &&
             FromHexField(field[1]) && FromHexField(field[3])) {
    PlaceholderParent placeholder;
    placeholder.label = FromHex(field[1]);
    placeholder.father = field[2] == "father";
    placeholder.child = FromHex(field[3]);
    if (AccountRoom(placeholder.label.size() + placeholder.child.size()))
      picture.placeholders.push_back(std::move(placeholder));
  } else if (event == "size") {
    const int width = Count(field[1]);
    const int height = Count(field[2]);
    if (width > 0 && height > 0) {
      picture.width = width;
      picture.height = height;
    }
    if (const int dpi = Count(field[3]); dpi > 0) picture.dpi = dpi;
  } else if (event == "labels" && Count(field[1]) >= 0 &&
             Count(field[2]) >= 0) {
    picture.cutLabels = Count(field[1]);
    picture.overlappingLabels = Count(field[2]);
    const std::string names = FromHex(field[3]);
    for (std::size_t at = 0; at < names.size();) {
      std::size_t end = names.find('\n', at);
      if (end == std::string::npos) end = names.size();
      if (!AccountRoom(end - at)) break;
      picture.illegible.push_back(names.substr(at, end - at));
      at = end + 1;
    }
  } else if (event == "vector" && field[1] == "1") {
    picture.vectorFile = FromHex(field[2]);
  } else {
    return false;
  }
  return true;
}

bool DriverOutput::AccountRoom(std::size_t bytes) {
  // Each entry counts a little beyond its names, so that many empty names
  // are bounded too.
  bytes += 16;
  if (bytes > kMaxAccount - accountBytes_) {
    result_.pictures.back().accountCut = true;
    return false;
  }
  accountBytes_ += bytes;
  return true;
}

void DriverOutput::Versions(std::string_view r, std::string_view packages) {
  // Bounded like everything else from R: a version is a short word.
  constexpr std::size_t kLongest = 64;
  constexpr std::size_t kMostPackages = 64;
  const auto fit = [](std::string_view text) {
    return !text.empty() && text.size() <= kLongest &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return c > ' ' && c < 0x7f; });
  };
  if (fit(r)) result_.rVersion = r;
  while (!packages.empty() && result_.packageVersions.size() < kMostPackages) {
    const std::size_t end = std::min(packages.find('\n'), packages.size());
    const std::string_view line = packages.substr(0, end);
    packages.remove_prefix(std::min(end + 1, packages.size()));
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, blank);
    const std::string_view version = line.substr(blank + 1);
    if (fit(name) && fit(version))
      result_.packageVersions.emplace_back(name, version);
  }
}

void DriverOutput::Close(bool drawnByR) {
  PictureOutcome& picture = result_.pictures.back();
  checker_.Closed(result_.pictures.size() - 1, drawnByR, path_, picture);
  if (picture.drawn) ++drawn_;
  open_ = false;
  ++done_;
  Progress();
}

void DriverOutput::Expect(int more) {
  if (more > 0 && expected_ <= std::numeric_limits<int>::max() - more)
    expected_ += more;
}

void DriverOutput::Progress() {
  if (!onProgress_) return;
  DrawProgress progress;
  progress.done = done_;
  progress.expected = expected_;
  progress.current = result_.pictures.back().file;
  onProgress_(progress);
}

}  // namespace quillfern
