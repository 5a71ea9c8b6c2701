#include "draw/picture_fingerprint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "batch/script_file.h"
#include "casefile/path_bytes.h"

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

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffffu;
  for (const char b : bytes)
    crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// Walks the chunks of a PNG file. Each chunk's length, type and CRC are
// what the image digest covers: a changed image has other CRCs.
class ChunkWalker {
 public:
  explicit ChunkWalker(std::FILE* file) : file_(file) {}

  bool ReadSignature() {
    unsigned char signature[8];
    return std::fread(signature, 1, 8, file_) == 8 &&
           std::memcmp(signature, kPngSignature, 8) == 0;
  }

  // The next chunk's header; false at the end of the file or on a
  // malformed one.
  bool Next(std::uint32_t* length, std::string* type) {
    unsigned char header[8];
    if (std::fread(header, 1, 8, file_) != 8) return false;
    *length = BigEndian(header);
    if (*length > 0x7fffffffu) return false;
    type->assign(reinterpret_cast<const char*>(header + 4), 4);
    return true;
  }

  // The chunk's data, read when "length" is small; else skipped.
  bool Data(std::uint32_t length, std::string* data) {
    data->resize(length);
    return length == 0 || std::fread(data->data(), 1, length, file_) == length;
  }
  bool Skip(std::uint32_t length) {
    return std::fseek(file_, static_cast<long>(length), SEEK_CUR) == 0;
  }
  bool Crc(std::uint32_t* crc) {
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file_) != 4) return false;
    *crc = BigEndian(bytes);
    return true;
  }

 private:
  std::FILE* file_;
};

class FileCloser {
 public:
  explicit FileCloser(std::FILE* file) : file_(file) {}
  ~FileCloser() {
    if (file_) std::fclose(file_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  std::FILE* file_;
};

void AddChunkToDigest(std::uint32_t length, std::string_view type,
                      std::uint32_t crc, Sha256& digest) {
  std::string entry;
  PutBigEndian(length, entry);
  entry += type;
  PutBigEndian(crc, entry);
  digest.Add(entry);
}

// The text of a fingerprint chunk's data, or empty when it is not one.
std::string_view StampText(std::string_view data) {
  if (data.size() <= kKeyword.size() || !data.starts_with(kKeyword) ||
      data[kKeyword.size()] != '\0')
    return {};
  return data.substr(kKeyword.size() + 1);
}

// Splits a PNG held whole into its chunks, leaving out any fingerprint
// chunk; false when it is not a complete PNG ending in IEND.
bool SplitChunks(std::string_view png, std::vector<std::string_view>* chunks) {
  if (png.size() < 8 || std::memcmp(png.data(), kPngSignature, 8) != 0)
    return false;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.data() + at);
    const std::uint32_t length = BigEndian(bytes);
    if (length > png.size() - at - 12) return false;
    const std::string_view chunk = png.substr(at, std::size_t{length} + 12);
    const std::string_view type = chunk.substr(4, 4);
    if (!(type == "tEXt" && !StampText(chunk.substr(8, length)).empty()))
      chunks->push_back(chunk);
    at += chunk.size();
    if (type == "IEND") return at == png.size();
  }
  return false;
}

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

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
    Block(pending_);
    pendingSize_ = 0;
  }
  for (; size >= 64; data += 64, size -= 64) Block(data);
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

bool StampPicture(const std::string& path, std::string_view fingerprint,
                  std::string_view note) {
  if (fingerprint.size() > 64 || note.size() > kLongestNote ||
      fingerprint.find_first_of(" \n") != std::string_view::npos ||
      std::any_of(note.begin(), note.end(),
                  [](char c) { return c < 0x20 || c > 0x7e; }))
    return false;
  try {
    std::string png;
    {
      std::FILE* file = OpenFile(path, "rb");
      if (!file) return false;
      FileCloser closer(file);
      char buffer[1 << 16];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        png.append(buffer, got);
      if (std::ferror(file)) return false;
    }
    std::vector<std::string_view> chunks;
    if (!SplitChunks(png, &chunks)) return false;

    Sha256 image;
    for (const std::string_view chunk : chunks) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
      AddChunkToDigest(BigEndian(bytes), chunk.substr(4, 4),
                       BigEndian(bytes + chunk.size() - 4), image);
    }
    std::string body = "tEXt";
    body += kKeyword;
    body += '\0';
    body += fingerprint;
    body += ' ';
    body += image.HexDigest();
    if (!note.empty()) {
      body += '\n';
      body += note;
    }
    std::string stamp;
    PutBigEndian(static_cast<std::uint32_t>(body.size() - 4), stamp);
    stamp += body;
    PutBigEndian(Crc32(body), stamp);

    // Just before IEND, after everything R wrote.
    std::string stamped(reinterpret_cast<const char*>(kPngSignature), 8);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      if (i + 1 == chunks.size()) stamped += stamp;
      stamped += chunks[i];
    }
    ScriptFile out;
    std::string reason;
    if (!out.Open(path, &reason)) return false;
    if (std::fwrite(stamped.data(), 1, stamped.size(), out.file()) !=
        stamped.size())
      return false;
    return out.Commit(&reason);
  } catch (const std::exception&) {
    return false;
  }
}

bool PictureIsCurrent(const std::string& path, std::string_view fingerprint,
                      std::string* note) {
  std::FILE* file = OpenFile(path, "rb");
  if (!file) return false;
  FileCloser closer(file);
  ChunkWalker walker(file);
  if (!walker.ReadSignature()) return false;
  Sha256 image;
  std::string stored;
  bool stamped = false;
  std::uint32_t length = 0;
  std::string type;
  std::string data;
  std::uint32_t crc = 0;
  while (walker.Next(&length, &type)) {
    if (type == "tEXt" && length <= kLongestStamp) {
      if (!walker.Data(length, &data) || !walker.Crc(&crc)) return false;
      const std::string_view text = StampText(data);
      if (!text.empty()) {
        // A second fingerprint chunk is not one this program wrote.
        if (stamped) return false;
        stamped = true;
        stored = text;
        continue;
      }
    } else if (!walker.Skip(length) || !walker.Crc(&crc)) {
      return false;
    }
    AddChunkToDigest(length, type, crc, image);
    if (type == "IEND") {
      if (!stamped) return false;
      std::string expected(fingerprint);
      expected += ' ';
      expected += image.HexDigest();
      const std::size_t lineEnd = stored.find('\n');
      if (stored.compare(0, lineEnd, expected) != 0) return false;
      if (note)
        *note = lineEnd == std::string::npos ? "" : stored.substr(lineEnd + 1);
      return true;
    }
  }
  return false;
}

}  // namespace quillfern
