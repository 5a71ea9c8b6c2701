#include "picture/drawn_picture.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "base/sha256.h"
#include "os/path_bytes.h"
#include "os/regular_file.h"
#include "picture/picture_note.h"

namespace quillfern {

namespace fs = std::filesystem;

std::string PicturePath(std::string_view folder, std::string_view file) {
  return BytesFromPath(PathFromBytes(std::string(folder)) /
                       PathFromBytes(std::string(file)));
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// How much of an SVG document's beginning is looked at for its first tag.
constexpr std::size_t kHeadSize = 4096;
constexpr std::string_view kClosingTag = "</svg>";

}  // namespace

PictureCheck CheckVectorPicture(const std::string& path, std::string* digest) {
  try {
    std::FILE* file = nullptr;
    switch (OpenRegularFile(path, false, &file)) {
      case OpenRegularResult::kOpened:
        break;
      case OpenRegularResult::kMissing:
        return PictureCheck::kMissing;
      case OpenRegularResult::kNotRegularFile:
        return PictureCheck::kNotRegularFile;
      case OpenRegularResult::kFailed:
        return PictureCheck::kUnreadable;
    }
    Sha256 sha;
    std::string head;
    std::string tail;  // the last bytes that are not blanks, and what follows
    // Not cleared first: every byte used is read into it.
    constexpr std::size_t kBufferSize = 1 << 16;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::size_t total = 0;
    for (;;) {
      const std::size_t got = std::fread(buffer.get(), 1, kBufferSize, file);
      if (got == 0) break;
      const std::string_view piece(buffer.get(), got);
      sha.Add(piece);
      total += got;
      if (head.size() < kHeadSize)
        head.append(piece.substr(0, kHeadSize - head.size()));
      tail.append(piece.substr(piece.size() -
                               std::min(piece.size(), std::size_t{256})));
      if (tail.size() > 256) tail.erase(0, tail.size() - 256);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return PictureCheck::kUnreadable;
    if (total == 0) return PictureCheck::kEmpty;
    std::string_view start = head;
    if (start.starts_with("\xef\xbb\xbf")) start.remove_prefix(3);
    while (!start.empty() && IsBlank(start.front())) start.remove_prefix(1);
    if (!start.starts_with("<?xml") && !start.starts_with("<svg"))
      return PictureCheck::kNoPng;
    if (head.find("<svg") == std::string::npos) return PictureCheck::kNoPng;
    std::string_view end = tail;
    while (!end.empty() && IsBlank(end.back())) end.remove_suffix(1);
    if (!end.ends_with(kClosingTag)) return PictureCheck::kCutShort;
    if (digest) *digest = sha.HexDigest();
    return PictureCheck::kComplete;
  } catch (const std::exception&) {
    return PictureCheck::kUnreadable;
  }
}

std::string_view VectorCheckText(PictureCheck check) {
  switch (check) {
    case PictureCheck::kComplete:
      return "the file is a whole SVG document";
    case PictureCheck::kNoPng:
    case PictureCheck::kMalformed:
      return "the file is no SVG document";
    case PictureCheck::kCutShort:
    case PictureCheck::kDataAfterEnd:
    case PictureCheck::kBadCrc:
      return "the file is cut short";
    default:
      return PictureCheckText(check);
  }
}

bool WrittenSince(const std::string& path, fs::file_time_type runStart) {
  std::error_code ec;
  const fs::path file = PathFromBytes(path);
  const fs::file_status status = fs::symlink_status(file, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  const fs::file_time_type written = fs::last_write_time(file, ec);
  return !ec && written >= runStart;
}

void RemoveUnfinishedPicture(const std::string& path,
                             fs::file_time_type runStart) {
  if (path.empty() || !WrittenSince(path, runStart) ||
      CheckPicture(path) == PictureCheck::kComplete)
    return;
  std::error_code ignored;
  fs::remove(PathFromBytes(path), ignored);
}

DrawnCheck CheckDrawnPicture(const std::string& path, PictureQuality quality,
                             fs::file_time_type runStart) {
  DrawnCheck drawn;
  const PictureCheck check = CheckPicture(path, &drawn.file);
  const bool ours = WrittenSince(path, runStart);
  if (check == PictureCheck::kMissing) {
    drawn.error = "R wrote no picture file at \"" + path + "\"";
  } else if (check != PictureCheck::kComplete) {
    drawn.error = "the picture file is incomplete: " +
                  std::string(PictureCheckText(check));
    if (ours) RemoveUnfinishedPicture(path, runStart);
  } else if (!ours) {
    drawn.error =
        "the picture file at \"" + path + "\" was not written by this run";
  }
  if (!drawn.error.empty()) {
    drawn.file = {};
    return drawn;
  }
  if (quality == PictureQuality::kVector) {
    const std::string vector = VectorPicturePath(path);
    const PictureCheck vectorCheck =
        CheckVectorPicture(vector, &drawn.file.vector);
    if (vectorCheck == PictureCheck::kMissing) {
      drawn.error = "R wrote no vector picture file at \"" + vector + "\"";
    } else if (vectorCheck != PictureCheck::kComplete) {
      drawn.error = "the vector picture file is incomplete: " +
                    std::string(VectorCheckText(vectorCheck));
    } else if (!WrittenSince(vector, runStart)) {
      drawn.error = "the vector picture file at \"" + vector +
                    "\" was not written by this run";
    }
    if (!drawn.error.empty()) {
      drawn.file = {};
      return drawn;
    }
    drawn.vectorFile = vector;
  }
  drawn.drawn = true;
  return drawn;
}

namespace {

std::string Digest(std::string_view bytes) {
  Sha256 sha;
  sha.Add(bytes);
  return sha.HexDigest();
}

// What the stamp names: the fingerprint, and with a vector version also
// that version's digest, so that the SVG is as much the picture as its PNG.
std::string StampedFingerprint(std::string_view fingerprint,
                               std::string_view vectorDigest) {
  if (vectorDigest.empty()) return std::string(fingerprint);
  std::string joined(fingerprint);
  joined += " svg ";
  joined += vectorDigest;
  return Digest(joined);
}

}  // namespace

PictureRecipe::PictureRecipe(std::string_view packages,
                             std::string_view framing,
                             const PictureChoice& choice, std::string_view font)
    : packages_(Digest(packages)) {
  Sha256 framed;
  framed.Add(framing);
  // The script's own size at screen quality draws what the script asks
  // for, as pictures stamped before there was a choice were drawn.
  if (choice != PictureChoice{PictureQuality::kScreen, false})
    framed.Add(PictureChoiceDigestText(choice));
  if (!font.empty()) {
    framed.Add("\nfont ");
    framed.Add(font);
  }
  framing_ = framed.HexDigest();
}

std::string PictureRecipe::Fingerprint(std::string_view drawingDigest,
                                       std::string_view file) const {
  return PictureFingerprint(packages_, framing_, drawingDigest, file);
}

bool StampDrawnPicture(const std::string& path, std::string_view fingerprint,
                       const PictureOutcome& outcome, const PictureFile& file,
                       const PictureProvenance& provenance) {
  return StampPicture(path, StampedFingerprint(fingerprint, file.vector),
                      PictureNote(outcome), &file, &provenance);
}

PictureState StateOfPicture(const std::string& path,
                            std::string_view fingerprint,
                            PictureQuality quality,
                            std::string_view sourceSha256,
                            PictureFound* found) {
  PictureFound look;
  look.stamp = ReadPictureStamp(path);
  const PictureStamp& stamp = look.stamp;
  PictureState state = PictureState::kCurrent;
  if (stamp.check == PictureCheck::kMissing) {
    state = PictureState::kMissing;
  } else if (stamp.check != PictureCheck::kComplete) {
    state = PictureState::kIncomplete;
  } else if (!stamp.stamped) {
    state = PictureState::kUnstamped;
  } else {
    if (quality == PictureQuality::kVector)
      look.vector =
          CheckVectorPicture(VectorPicturePath(path), &look.vectorDigest);
    if (look.vector == PictureCheck::kMissing)
      state = PictureState::kMissing;
    else if (look.vector != PictureCheck::kComplete)
      state = PictureState::kIncomplete;
    else if (stamp.fingerprint !=
                 StampedFingerprint(fingerprint, look.vectorDigest) ||
             (!sourceSha256.empty() && !stamp.provenance.sourceSha256.empty() &&
              stamp.provenance.sourceSha256 != sourceSha256))
      state = PictureState::kStale;
  }
  if (found) *found = std::move(look);
  return state;
}

bool StampIsFor(const PictureStamp& stamp, const std::string& path,
                std::string_view fingerprint, PictureQuality quality) {
  if (!stamp.stamped) return false;
  std::string vectorDigest;
  if (quality == PictureQuality::kVector &&
      CheckVectorPicture(VectorPicturePath(path), &vectorDigest) !=
          PictureCheck::kComplete)
    return false;
  return stamp.fingerprint == StampedFingerprint(fingerprint, vectorDigest);
}

bool PictureIsCurrentFor(const std::string& path, std::string_view fingerprint,
                         PictureQuality quality, PictureOutcome* outcome,
                         std::string_view sourceSha256) {
  PictureFound found;
  PictureOutcome kept;
  if (StateOfPicture(path, fingerprint, quality, sourceSha256, &found) !=
          PictureState::kCurrent ||
      !ReadPictureNote(found.stamp.note, &kept))
    return false;
  kept.drawn = true;
  kept.unchanged = true;
  kept.print = quality == PictureQuality::kPrint;
  if (quality == PictureQuality::kVector)
    kept.vectorFile = VectorPicturePath(path);
  if (outcome) *outcome = std::move(kept);
  return true;
}

void MarkDrawnOver(const std::vector<std::string>& paths,
                   const std::vector<std::string>& titles,
                   std::vector<PictureOutcome>& pictures) {
  std::map<std::string_view, std::size_t> last;  // path -> picture
  const std::size_t count =
      std::min({paths.size(), titles.size(), pictures.size()});
  for (std::size_t n = 0; n < count; ++n) {
    const auto [at, fresh] = last.try_emplace(paths[n], n);
    if (fresh) continue;
    PictureOutcome& earlier = pictures[at->second];
    if (earlier.drawn || earlier.unchanged) {
      earlier.drawn = false;
      earlier.unchanged = false;
      earlier.error = "the picture of \"" + titles[n] +
                      "\" has the same file name and was drawn over it";
    }
    at->second = n;
  }
}

}  // namespace quillfern
