#include "picture/picture_fingerprint.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "base/crc32.h"
#include "base/sha256.h"
#include "base/time_text.h"
#include "base/utf8.h"
#include "os/new_file.h"
#include "os/path_bytes.h"

namespace quillfern {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P',  'N',  'G',
                                            '\r', '\n', 0x1a, '\n'};
// The keyword of the text chunk that carries the fingerprint.
constexpr std::string_view kKeyword = "Quillfern fingerprint";
// Longer chunks of that keyword are not ours and are not read.
constexpr std::uint32_t kLongestStamp =
    kKeyword.size() + 1 + 64 + 1 + 64 + 1 + kLongestNote;

std::uint32_t BigEndian(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void PutBigEndian(std::uint32_t value, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xff);
}

class FileCloser {
 public:
  explicit FileCloser(std::FILE* file) : file_(file) {}
  ~FileCloser() { Close(); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  bool Close() {
    const bool closed = file_ == nullptr || std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  std::FILE* file_;
};

// The text of a fingerprint chunk's data, or empty when it is not one.
// The standard keywords of the text that says where a picture came from.
// Written at each stamp, beside the fingerprint; like it, they are no part
// of the image, so that a restamp or a new time does not make a picture
// look edited.
constexpr std::string_view kProvenanceKeywords[] = {
    "Software", "Source", "Creation Time", "Source SHA-256", "Font"};
// Longer chunks of those keywords are not ours and are left as they are.
constexpr std::uint32_t kLongestProvenanceText = 4096;

bool IsProvenanceText(std::string_view data) {
  for (const std::string_view keyword : kProvenanceKeywords) {
    if (data.size() > keyword.size() && data.starts_with(keyword) &&
        data[keyword.size()] == '\0')
      return true;
  }
  return false;
}

std::string_view StampText(std::string_view data) {
  if (data.size() <= kKeyword.size() || !data.starts_with(kKeyword) ||
      data[kKeyword.size()] != '\0')
    return {};
  return data.substr(kKeyword.size() + 1);
}

bool IsChunkType(const unsigned char* type) {
  return std::all_of(type, type + 4, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// IEND as every PNG ends: no data, and its CRC.
constexpr std::string_view kIend("\0\0\0\0IEND\xae\x42\x60\x82", 12);

// What one pass over a PNG file found.
struct PngWalk {
  PictureCheck check = PictureCheck::kUnreadable;
  // A digest of every byte of every chunk but the fingerprint chunks.
  std::string image;
  // The text of the fingerprint chunks; more than one is not ours.
  std::string stamp;
  int stamps = 0;
  // The texts that say where the picture came from, written with its stamp.
  PictureProvenance provenance;
};

// The keyword's text of a provenance chunk's data into "*provenance"; a
// keyword it does not name is passed over.
void KeepProvenanceText(std::string_view type, std::string_view data,
                        PictureProvenance* provenance) {
  const std::size_t nul = data.find('\0');
  if (nul == std::string_view::npos) return;
  const std::string_view keyword = data.substr(0, nul);
  std::string_view text = data.substr(nul + 1);
  // iTXt: uncompressed, then a language and a translated keyword, each
  // ended by a NUL.
  if (type == "iTXt") {
    if (text.size() < 2 || text[0] != '\0') return;
    text.remove_prefix(2);
    for (int field = 0; field < 2; ++field) {
      const std::size_t end = text.find('\0');
      if (end == std::string_view::npos) return;
      text.remove_prefix(end + 1);
    }
  }
  if (keyword == "Software") provenance->software = text;
  if (keyword == "Source") provenance->source = text;
  if (keyword == "Source SHA-256") provenance->sourceSha256 = text;
  if (keyword == "Font") provenance->font = text;
}

// Reads the PNG in "in" to its end, checking every chunk, in a fixed amount
// of memory whatever the file says. When "out" is given, every chunk but
// the fingerprint chunks and IEND is copied there as it is read.
PngWalk WalkPng(std::FILE* in, std::FILE* out) {
  PngWalk walk;
  // Fails the walk with "check"; a read that failed is told from a short
  // file by the stream's error state.
  const auto fail = [&](PictureCheck check) {
    walk.check = std::ferror(in) ? PictureCheck::kUnreadable : check;
    return walk;
  };
  bool written = true;
  const auto write = [&](const void* bytes, std::size_t size) {
    if (out && written) written = std::fwrite(bytes, 1, size, out) == size;
  };

  unsigned char signature[8];
  const std::size_t got = std::fread(signature, 1, 8, in);
  if (got == 0) return fail(PictureCheck::kEmpty);
  if (std::memcmp(signature, kPngSignature, got) != 0)
    return fail(PictureCheck::kNoPng);
  if (got < 8) return fail(PictureCheck::kCutShort);
  write(signature, 8);

  Sha256 image;
  std::string data;
  // Not cleared first: every byte used is read into it.
  constexpr std::size_t kBufferSize = 1 << 16;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  bool first = true;
  int imageChunks = 0;
  for (;;) {
    unsigned char header[8];
    if (std::fread(header, 1, 8, in) != 8) return fail(PictureCheck::kCutShort);
    const std::uint32_t length = BigEndian(header);
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    if (length > 0x7fffffffu || !IsChunkType(header + 4) ||
        (first && (type != "IHDR" || length != 13)) ||
        (type == "IEND" && length != 0))
      return fail(PictureCheck::kMalformed);
    first = false;
    if (type == "IDAT") ++imageChunks;
    std::uint32_t crc = Crc32(type);

    // A chunk that may be a fingerprint is held whole (it is short); any
    // other passes through in pieces.
    const bool maybeStamp =
        (type == "tEXt" &&
         length <= std::max(kLongestStamp, kLongestProvenanceText)) ||
        (type == "iTXt" && length <= kLongestProvenanceText);
    data.clear();
    std::string_view stamp;
    if (maybeStamp) {
      data.resize(length);
      if (length > 0 && std::fread(data.data(), 1, length, in) != length)
        return fail(PictureCheck::kCutShort);
      crc = Crc32(data, crc);
      if (type == "tEXt") stamp = StampText(data);
    }
    const bool isStamp = !stamp.empty();
    // The text a stamp writes behind its fingerprint chunk: no part of the
    // image, and not copied, since a restamp writes it anew. The same
    // keywords before the fingerprint (R's own "Software") are the image's.
    const bool isProvenance =
        maybeStamp && !isStamp && walk.stamps > 0 && IsProvenanceText(data);
    const bool copy = !isStamp && !isProvenance && type != "IEND";
    if (copy) write(header, 8);
    if (!isStamp && !isProvenance)
      image.Add(std::string_view(reinterpret_cast<const char*>(header), 8));
    if (maybeStamp) {
      if (copy) write(data.data(), data.size());
      if (!isStamp && !isProvenance) image.Add(data);
    } else {
      for (std::uint32_t left = length; left > 0;) {
        const std::size_t size = std::min<std::size_t>(left, kBufferSize);
        if (std::fread(buffer.get(), 1, size, in) != size)
          return fail(PictureCheck::kCutShort);
        const std::string_view piece(buffer.get(), size);
        crc = Crc32(piece, crc);
        image.Add(piece);
        if (copy) write(piece.data(), piece.size());
        left -= static_cast<std::uint32_t>(size);
      }
    }
    unsigned char stored[4];
    if (std::fread(stored, 1, 4, in) != 4) return fail(PictureCheck::kCutShort);
    if (BigEndian(stored) != crc) return fail(PictureCheck::kBadCrc);
    if (copy) write(stored, 4);
    if (isStamp) {
      ++walk.stamps;
      walk.stamp = stamp;
      continue;
    }
    if (isProvenance) {
      KeepProvenanceText(type, data, &walk.provenance);
      continue;
    }
    image.Add(std::string_view(reinterpret_cast<const char*>(stored), 4));
    if (type == "IEND") break;
  }
  if (imageChunks == 0) return fail(PictureCheck::kMalformed);
  char extra;
  if (std::fread(&extra, 1, 1, in) != 0)
    return fail(PictureCheck::kDataAfterEnd);
  if (std::ferror(in) || !written) return fail(PictureCheck::kUnreadable);
  walk.check = PictureCheck::kComplete;
  walk.image = image.HexDigest();
  return walk;
}

}  // namespace

std::string PictureFingerprint(std::string_view packageVersion,
                               std::string_view framing,
                               std::string_view drawing,
                               std::string_view file) {
  Sha256 digest;
  // Each part behind its length, so that no two sets of parts run together
  // into the same bytes.
  for (const std::string_view part : {packageVersion, framing, drawing, file}) {
    digest.Add(std::to_string(part.size()));
    digest.Add(":");
    digest.Add(part);
  }
  return digest.HexDigest();
}

std::string_view PictureCheckText(PictureCheck check) {
  switch (check) {
    case PictureCheck::kComplete:
      return "the file is a complete PNG";
    case PictureCheck::kMissing:
      return "there is no file";
    case PictureCheck::kNotRegularFile:
      return "it is not a regular file";
    case PictureCheck::kUnreadable:
      return "the file cannot be read";
    case PictureCheck::kEmpty:
      return "the file is empty";
    case PictureCheck::kNoPng:
      return "the file is no PNG";
    case PictureCheck::kCutShort:
      return "the file is cut short";
    case PictureCheck::kBadCrc:
      return "the file is damaged (a CRC does not match)";
    case PictureCheck::kMalformed:
      return "the file is no well-formed PNG";
    case PictureCheck::kDataAfterEnd:
      return "the file goes on after the end of the PNG";
  }
  return "the file cannot be read";
}

namespace {

PictureCheck OpenPicture(const std::string& path, bool forWriting,
                         std::FILE** file, FileIdentity* identity) {
  switch (OpenRegularFile(path, forWriting, file, identity)) {
    case OpenRegularResult::kOpened:
      return PictureCheck::kComplete;
    case OpenRegularResult::kMissing:
      return PictureCheck::kMissing;
    case OpenRegularResult::kNotRegularFile:
      return PictureCheck::kNotRegularFile;
    case OpenRegularResult::kFailed:
      break;
  }
  return PictureCheck::kUnreadable;
}

// Removes the temporary file unless told it was moved into place.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    closer_.reset();
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(PathFromBytes(path_), ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Create(const std::filesystem::path& folder) {
    file_ = CreateTemporaryFile(folder, &path_);
    if (file_) closer_ = std::make_unique<FileCloser>(file_);
    return file_ != nullptr;
  }
  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }
  bool Close() { return closer_->Close(); }
  void Kept() { path_.clear(); }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<FileCloser> closer_;
};

}  // namespace

PictureCheck CheckPicture(const std::string& path, PictureFile* seen) {
  try {
    std::FILE* file = nullptr;
    FileIdentity identity;
    const PictureCheck opened = OpenPicture(path, false, &file, &identity);
    if (opened != PictureCheck::kComplete) return opened;
    FileCloser closer(file);
    PngWalk walk = WalkPng(file, nullptr);
    if (walk.check == PictureCheck::kComplete && seen) {
      seen->identity = identity;
      seen->image = std::move(walk.image);
    }
    return walk.check;
  } catch (const std::exception&) {
    return PictureCheck::kUnreadable;
  }
}

bool PictureIsComplete(const std::string& path, PictureFile* seen,
                       std::string* why) {
  const PictureCheck check = CheckPicture(path, seen);
  if (check != PictureCheck::kComplete && why) *why = PictureCheckText(check);
  return check == PictureCheck::kComplete;
}

namespace {

// One text chunk's type and data: tEXt for printable ASCII, otherwise iTXt,
// whose text is UTF-8 (tEXt's is Latin-1, which a name may not fit).
std::string TextChunk(std::string_view keyword, std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return c >= 0x20 && c < 0x7f; });
  std::string body = ascii ? "tEXt" : "iTXt";
  body += keyword;
  body += '\0';
  // Not compressed, no language, no translated keyword.
  if (!ascii) body += std::string_view("\0\0\0\0", 4);
  body += text.substr(0, kLongestProvenanceText - body.size());
  return body;
}

std::vector<std::string> ProvenanceChunks(const PictureProvenance& provenance) {
  std::vector<std::string> chunks;
  const std::pair<std::string_view, std::string> texts[] = {
      {"Software", provenance.software},
      {"Source", provenance.source},
      {"Creation Time", Rfc1123Time(std::chrono::system_clock::now())},
      {"Source SHA-256", provenance.sourceSha256},
      {"Font", provenance.font}};
  for (const auto& [keyword, text] : texts) {
    // A text that is not UTF-8 or holds a NUL would make a chunk that
    // readers reject.
    if (!text.empty() && text.find('\0') == std::string::npos &&
        IsValidUtf8(text))
      chunks.push_back(TextChunk(keyword, text));
  }
  return chunks;
}

}  // namespace

bool StampPicture(const std::string& path, std::string_view fingerprint,
                  std::string_view note, const PictureFile* seen,
                  const PictureProvenance* provenance) {
  if (fingerprint.size() > 64 || note.size() > kLongestNote ||
      fingerprint.find_first_of(" \n") != std::string_view::npos ||
      std::any_of(note.begin(), note.end(),
                  [](char c) { return c < 0x20 || c > 0x7e; }))
    return false;
  try {
    namespace fs = std::filesystem;
    std::string target = path;
    std::error_code ec;
    // Replacing a link would cut it; the stamp goes where the link points.
    if (fs::is_symlink(PathFromBytes(target), ec)) {
      const fs::path resolved = fs::canonical(PathFromBytes(target), ec);
      if (ec) return false;
      target = BytesFromPath(resolved);
    }
    // Opened for writing too: a picture the user may not write stays as it
    // is, even where the folder would allow replacing it.
    std::FILE* in = nullptr;
    FileIdentity identity;
    if (OpenPicture(target, true, &in, &identity) != PictureCheck::kComplete)
      return false;
    FileCloser inCloser(in);
    if (seen && identity != seen->identity) return false;

    TemporaryFile out;
    if (!out.Create(PathFromBytes(target).parent_path())) return false;
    const PngWalk walk = WalkPng(in, out.file());
    inCloser.Close();
    if (walk.check != PictureCheck::kComplete) return false;
    if (seen && walk.image != seen->image) return false;

    std::string body = "tEXt";
    body += kKeyword;
    body += '\0';
    body += fingerprint;
    body += ' ';
    body += walk.image;
    if (!note.empty()) {
      body += '\n';
      body += note;
    }
    std::string stamp;
    const auto chunk = [&stamp](const std::string& body) {
      PutBigEndian(static_cast<std::uint32_t>(body.size() - 4), stamp);
      stamp += body;
      PutBigEndian(Crc32(body), stamp);
    };
    chunk(body);
    if (provenance) {
      for (const std::string& text : ProvenanceChunks(*provenance)) chunk(text);
    }
    // Just before IEND, after everything R wrote.
    stamp += kIend;
    if (std::fwrite(stamp.data(), 1, stamp.size(), out.file()) !=
            stamp.size() ||
        std::fflush(out.file()) != 0 || !out.Close())
      return false;
    const fs::file_status status = fs::status(PathFromBytes(target), ec);
    if (!ec)
      fs::permissions(PathFromBytes(out.path()), status.permissions(), ec);
    // What was read must still be what lies there.
    FileIdentity now;
    if (!IdentityOfFile(target, &now) || now != identity) return false;
    fs::rename(PathFromBytes(out.path()), PathFromBytes(target), ec);
    if (ec) return false;
    out.Kept();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

PictureStamp ReadPictureStamp(const std::string& path) {
  PictureStamp found;
  try {
    std::FILE* file = nullptr;
    found.check = OpenPicture(path, false, &file, nullptr);
    if (found.check != PictureCheck::kComplete) return found;
    FileCloser closer(file);
    PngWalk walk = WalkPng(file, nullptr);
    found.check = walk.check;
    if (walk.check != PictureCheck::kComplete || walk.stamps == 0) return found;
    const std::size_t lineEnd = walk.stamp.find('\n');
    const std::string_view line =
        std::string_view(walk.stamp).substr(0, lineEnd);
    const std::size_t blank = line.find(' ');
    // A second fingerprint chunk is not one this program wrote; an image
    // that is not the one stamped was changed since.
    found.stamped = walk.stamps == 1 && blank != std::string_view::npos &&
                    line.substr(blank + 1) == walk.image;
    found.edited = !found.stamped;
    if (!found.stamped) return found;
    found.fingerprint = line.substr(0, blank);
    if (lineEnd != std::string::npos)
      found.note = walk.stamp.substr(lineEnd + 1);
    found.provenance = std::move(walk.provenance);
    return found;
  } catch (const std::exception&) {
    found.check = PictureCheck::kUnreadable;
    found.stamped = found.edited = false;
    return found;
  }
}

bool PictureIsCurrent(const std::string& path, std::string_view fingerprint,
                      std::string* note) {
  PictureStamp found = ReadPictureStamp(path);
  if (found.check != PictureCheck::kComplete || !found.stamped ||
      found.fingerprint != fingerprint)
    return false;
  if (note) *note = std::move(found.note);
  return true;
}

std::string_view PictureStateWord(PictureState state) {
  switch (state) {
    case PictureState::kCurrent:
      return "current";
    case PictureState::kStale:
      return "stale";
    case PictureState::kMissing:
      return "missing";
    case PictureState::kIncomplete:
      return "incomplete";
    case PictureState::kUnstamped:
      return "unstamped";
    case PictureState::kLeftOver:
      return "left over";
  }
  return "unstamped";
}

}  // namespace quillfern
