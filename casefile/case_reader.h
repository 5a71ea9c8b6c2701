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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillfern {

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
  void SkipWhiteSpace();

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int readLine_ = 1;
};

bool IsWhiteSpace(char c);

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
