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
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "os/new_file.h"
#include "os/path_bytes.h"
#include "base/utf8.h"

namespace quillfern {

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t Rotate(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// Every picture is digested when it is checked and again when it is
// stamped, on the thread that reads R's output: with the processor's SHA
// instructions that costs a tenth of the portable rounds.
#if (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
#define QUILLFERN_SHA_INSTRUCTIONS 1

bool HasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = (c >> 9) & 1;
  const bool sse41 = (c >> 19) & 1;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b >> 29) & 1;
  return ssse3 && sse41 && sha;
}

// The rounds on the state held as (A, B, E, F) and (C, D, G, H), as the
// instructions take it; four message words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void ShaInstructionBlocks(
    std::uint32_t state[8], const unsigned char* blocks, std::size_t count) {
  const __m128i byteOrder =
      _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (std::size_t n = 0; n < count; ++n, blocks += 64) {
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    __m128i words[4];
    for (int i = 0; i < 4; ++i) {
      words[i] = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
          byteOrder);
    }
    for (int group = 0; group < 16; ++group) {
      const __m128i sum = _mm_add_epi32(
          words[group & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                kRoundConstants + 4 * group)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(sum, 0x0E));
      if (group < 12) {
        // Words 16 on, in place of the four just used.
        const __m128i& next = words[(group + 1) & 3];
        const __m128i& third = words[(group + 2) & 3];
        const __m128i& last = words[(group + 3) & 3];
        words[group & 3] = _mm_sha256msg2_epu32(
            _mm_add_epi32(_mm_sha256msg1_epu32(words[group & 3], next),
                          _mm_alignr_epi8(last, third, 4)),
            last);
      }
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}
#else
#define QUILLFERN_SHA_INSTRUCTIONS 0

bool HasShaInstructions() { return false; }
#endif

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

// The running CRC of PNG chunks: start with 0xffffffff, feed the type and
// the data, and the chunk's CRC is the result with every bit flipped.
std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (const char b : bytes)
    crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xff] ^ (crc >> 8);
  return crc;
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
    "Software", "Source", "Creation Time", "Source SHA-256"};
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
};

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
  std::vector<char> buffer(1 << 16);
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
    std::uint32_t crc = Crc32Update(0xffffffffu, type);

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
      crc = Crc32Update(crc, data);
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
        const std::size_t size = std::min<std::size_t>(left, buffer.size());
        if (std::fread(buffer.data(), 1, size, in) != size)
          return fail(PictureCheck::kCutShort);
        const std::string_view piece(buffer.data(), size);
        crc = Crc32Update(crc, piece);
        image.Add(piece);
        if (copy) write(piece.data(), piece.size());
        left -= static_cast<std::uint32_t>(size);
      }
    }
    unsigned char stored[4];
    if (std::fread(stored, 1, 4, in) != 4) return fail(PictureCheck::kCutShort);
    if (BigEndian(stored) != (crc ^ 0xffffffffu))
      return fail(PictureCheck::kBadCrc);
    if (copy) write(stored, 4);
    if (isStamp) {
      ++walk.stamps;
      walk.stamp = stamp;
      continue;
    }
    if (isProvenance) continue;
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

Sha256::Sha256(Engine engine)
    : instructions_(engine == Engine::kFastest && HasShaInstructions()),
      state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Blocks(const unsigned char* blocks, std::size_t count) {
#if QUILLFERN_SHA_INSTRUCTIONS
  if (instructions_) {
    ShaInstructionBlocks(state_, blocks, count);
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) Block(blocks + 64 * i);
}

void Sha256::Block(const unsigned char* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = BigEndian(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 =
        Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 =
        Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3],
                e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
    const std::uint32_t choice = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    const std::uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

void Sha256::Add(std::string_view bytes) {
  length_ += bytes.size();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  if (pendingSize_ > 0) {
    const std::size_t take = std::min(size, 64 - pendingSize_);
    std::memcpy(pending_ + pendingSize_, data, take);
    pendingSize_ += take;
    data += take;
    size -= take;
    if (pendingSize_ < 64) return;
    Blocks(pending_, 1);
    pendingSize_ = 0;
  }
  Blocks(data, size / 64);
  data += size / 64 * 64;
  size %= 64;
  if (size > 0) std::memcpy(pending_, data, size);
  pendingSize_ = size;
}

std::string Sha256::HexDigest() {
  const std::uint64_t bits = length_ * 8;
  const unsigned char one = 0x80;
  const unsigned char zero = 0;
  Add(std::string_view(reinterpret_cast<const char*>(&one), 1));
  while (pendingSize_ != 56)
    Add(std::string_view(reinterpret_cast<const char*>(&zero), 1));
  unsigned char lengthBytes[8];
  for (int i = 0; i < 8; ++i)
    lengthBytes[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Add(std::string_view(reinterpret_cast<const char*>(lengthBytes), 8));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint32_t word : state_) {
    for (int shift = 28; shift >= 0; shift -= 4)
      hex += kHex[(word >> shift) & 0xf];
  }
  return hex;
}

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

// A temporary file in "folder" for the stamped picture, of a short name, so
// that a picture whose name is as long as names may be still gets one.
// Never an existing file.
std::FILE* CreateTemporaryFile(const std::filesystem::path& folder,
                               std::string* path) {
  std::random_device seed;
  std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".quillfern-";
    for (std::uint64_t bits = random(), i = 0; i < 16; ++i, bits >>= 4)
      name += kHex[bits & 0xf];
    name += ".tmp";
    *path = BytesFromPath(folder / PathFromBytes(name));
    errno = 0;
    if (std::FILE* file = CreateNewFile(*path)) return file;
    if (errno != EEXIST) break;
  }
  path->clear();
  return nullptr;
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

// "Wed, 16 Dec 2026 23:10:05 GMT": the form the PNG standard suggests for
// "Creation Time".
std::string CreationTimeNow() {
  using namespace std::chrono;
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                          "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                            "May", "Jun", "Jul", "Aug",
                                            "Sep", "Oct", "Nov", "Dec"};
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(now - day);
  char text[40];
  std::snprintf(
      text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
      kDays[weekday(day).c_encoding()], static_cast<unsigned>(date.day()),
      kMonths[static_cast<unsigned>(date.month()) - 1],
      static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
      static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()));
  return text;
}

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
      {"Creation Time", CreationTimeNow()},
      {"Source SHA-256", provenance.sourceSha256}};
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

std::string FileSha256(const std::string& path, std::uintmax_t* size) {
  try {
    std::ifstream in(PathFromBytes(path), std::ios::binary);
    if (!in) return {};
    Sha256 sha;
    std::string piece(std::size_t{1} << 16, '\0');
    std::uintmax_t total = 0;
    while (in) {
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      sha.Add(std::string_view(piece.data(), got));
      total += got;
    }
    if (in.bad()) return {};
    if (size) *size = total;
    return sha.HexDigest();
  } catch (const std::exception&) {
    return {};
  }
}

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
      PutBigEndian(Crc32Update(0xffffffffu, body) ^ 0xffffffffu, stamp);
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

bool PictureIsCurrent(const std::string& path, std::string_view fingerprint,
                      std::string* note) {
  try {
    std::FILE* file = nullptr;
    if (OpenPicture(path, false, &file, nullptr) != PictureCheck::kComplete)
      return false;
    FileCloser closer(file);
    const PngWalk walk = WalkPng(file, nullptr);
    // A second fingerprint chunk is not one this program wrote.
    if (walk.check != PictureCheck::kComplete || walk.stamps != 1) return false;
    std::string expected(fingerprint);
    expected += ' ';
    expected += walk.image;
    const std::size_t lineEnd = walk.stamp.find('\n');
    if (walk.stamp.compare(0, lineEnd, expected) != 0) return false;
    if (note)
      *note =
          lineEnd == std::string::npos ? "" : walk.stamp.substr(lineEnd + 1);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quillfern
