// A forward-only reader over the bytes of one case file.
//
// It offers exactly the reads the case-file format needs: a line, a whole
// number or a word after white space, and the ignored rest of a value line.
// Bytes are taken as they are (no character-set conversion); a carriage return
// directly before a line feed belongs to the line end. Every read reports
// failure by its result and leaves the position at a sensible place, so callers
// can reject a file at the first failed read.
#ifndef QUILLFERN_CASEFILE_CASE_READER_H_
#define QUILLFERN_CASEFILE_CASE_READER_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quillfern {

// The classes of a byte that reading needs, one table lookup per byte
// instead of a chain of comparisons.
namespace byte_class {
inline constexpr unsigned char kWhiteSpace = 1;  // blank, tab, CR, LF, VT, FF
inline constexpr unsigned char kLineFeed = 2;
inline constexpr std::array<unsigned char, 256> kTable = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'})
    table[c] = kWhiteSpace;
  table['\n'] |= kLineFeed;
  return table;
}();
inline unsigned char Of(char c) {
  return kTable[static_cast<unsigned char>(c)];
}
}  // namespace byte_class

inline bool IsWhiteSpace(char c) {
  return (byte_class::Of(c) & byte_class::kWhiteSpace) != 0;
}

class CaseReader {
 public:
  // "bytes" must stay alive while the reader is in use.
  explicit CaseReader(std::string_view bytes) : bytes_(bytes) {}

  CaseReader(const CaseReader&) = delete;
  CaseReader& operator=(const CaseReader&) = delete;

  // The text up to the next line feed, without the line end. Fails only when
  // nothing at all is left; a last line without a line feed is a line.
  bool ReadLine(std::string* line);
  // The same as a view of the bytes, which must outlive it: no copy.
  bool ReadLine(std::string_view* line);

  // Skips white space (blank, tab, CR, LF, VT, FF), then reads a signed
  // 32-bit decimal number. Fails at the end of the file, when no digits
  // follow, or when the number overflows. The rest of the line is not read.
  bool ReadNumber(std::int32_t* value);

  // Skips white space, then takes the bytes up to the next white space,
  // which is left unread. Fails when the file ends before a word starts.
  bool ReadWord(std::string* word);
  bool ReadWord(std::string_view* word);

  // Consumes the rest of the current line and its line end. Never fails.
  void SkipRestOfLine();

  // A word value line whose word is not wanted: the same as ReadWordLine,
  // without looking at the word's bytes (a word holds no line feed, so its
  // line ends where the line it starts on ends).
  bool SkipWordLine();

  // A value line: the value, then the ignored rest of its line.
  bool ReadNumberLine(std::int32_t* value);
  bool ReadWordLine(std::string* word);
  bool ReadWordLine(std::string_view* word);

  bool AtEnd() const { return pos_ >= bytes_.size(); }

  // Line number (from 1) of the byte that the next read starts at.
  int line_number() const { return line_; }

  // Line number of what the last read took, or looked for when it failed:
  // the line that a problem found in it is reported at.
  int read_line_number() const { return readLine_; }

 private:
  void SkipWhiteSpace() {
    // Values mostly stand at the start of their line: one lookup decides.
    if (pos_ < bytes_.size() && !IsWhiteSpace(bytes_[pos_])) return;
    SkipWhiteSpaceRun();
  }
  void SkipWhiteSpaceRun();
  // Moves past the line feed at or after "from", or to the end.
  void SkipToLineEndFrom(std::size_t from) {
    // The rest of most lines is short: the next 16 bytes are searched a
    // word at a time (the lowest byte that a word's zero-byte test marks is
    // always a true line feed) before memchr is called.
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t kOnes = 0x0101010101010101u;
      constexpr std::uint64_t kHighs = 0x8080808080808080u;
      for (int word = 0; word < 2 && bytes_.size() - from >= 8;
           ++word, from += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, bytes_.data() + from, 8);
        const std::uint64_t x = bytes ^ (kOnes * '\n');
        const std::uint64_t lineFeeds = (x - kOnes) & ~x & kHighs;
        if (lineFeeds != 0) {
          pos_ = from +
                 static_cast<std::size_t>(std::countr_zero(lineFeeds) / 8) + 1;
          ++line_;
          return;
        }
      }
    }
    const void* found =
        from < bytes_.size()
            ? std::memchr(bytes_.data() + from, '\n', bytes_.size() - from)
            : nullptr;
    if (!found) {
      pos_ = bytes_.size();
      return;
    }
    pos_ = static_cast<std::size_t>(static_cast<const char*>(found) -
                                    bytes_.data()) +
           1;
    ++line_;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int readLine_ = 1;
};

// The reads that nearly every line of a case file goes through are inline,
// so that a short line costs no calls beyond the search for its end.

inline bool CaseReader::ReadLine(std::string_view* line) {
  readLine_ = line_;
  if (AtEnd()) return false;
  const std::size_t start = pos_;
  SkipToLineEndFrom(start);
  std::size_t end = pos_;
  if (end > start && bytes_[end - 1] == '\n') {
    --end;
    if (end > start && bytes_[end - 1] == '\r') --end;
  }
  *line = bytes_.substr(start, end - start);
  return true;
}

inline bool CaseReader::ReadNumber(std::int32_t* value) {
  SkipWhiteSpace();
  readLine_ = line_;
  const char* p = bytes_.data() + pos_;
  const char* const end = bytes_.data() + bytes_.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const digits = p;
  // The magnitude may reach 2^31 (INT32_MIN); any more digits overflow.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) -
                                            unsigned{'0'}) < 10;
       ++p) {
    magnitude = magnitude * 10 + digit;
    if (magnitude > kLimit) return false;
  }
  if (p == digits) return false;
  if (!negative && magnitude == kLimit) return false;
  *value =
      negative
          ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
          : static_cast<std::int32_t>(magnitude);
  pos_ = static_cast<std::size_t>(p - bytes_.data());
  return true;
}

inline bool CaseReader::ReadWord(std::string_view* word) {
  SkipWhiteSpace();
  readLine_ = line_;
  if (AtEnd()) return false;
  const char* const start = bytes_.data() + pos_;
  const char* const end = bytes_.data() + bytes_.size();
  const char* p = start + 1;  // the first byte is no white space
  while (p != end && !IsWhiteSpace(*p)) ++p;
  *word = std::string_view(start, static_cast<std::size_t>(p - start));
  pos_ = static_cast<std::size_t>(p - bytes_.data());
  return true;
}

inline void CaseReader::SkipRestOfLine() {
  // A value is most often the whole of its line.
  if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
    ++pos_;
    ++line_;
    return;
  }
  SkipToLineEndFrom(pos_);
}

inline bool CaseReader::SkipWordLine() {
  SkipWhiteSpace();
  readLine_ = line_;
  if (AtEnd()) return false;
  SkipToLineEndFrom(pos_ + 1);
  return true;
}

inline bool CaseReader::ReadNumberLine(std::int32_t* value) {
  if (!ReadNumber(value)) return false;
  SkipRestOfLine();
  return true;
}

inline bool CaseReader::ReadWordLine(std::string_view* word) {
  if (!ReadWord(word)) return false;
  SkipRestOfLine();
  return true;
}

// A line with its first and last byte removed (the case file writes names
// between double quotes); a line of one byte gives the empty text. An empty
// line has no enclosed text: false.
bool TakeEnclosedText(std::string* line);
bool TakeEnclosedText(std::string_view* line);

// The version number at the start of a version line: leading white space is
// skipped and the longest decimal beginning is taken (optional sign, digits
// with an optional fraction or a point and digits, then an exponent only
// when it is complete). A line that does not begin with a number gives -1.
// An exponent beyond the range of a double gives an infinity of the
// number's sign (or zero for a tiny number).
double ParseVersionNumber(std::string_view line);

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_CASE_READER_H_
