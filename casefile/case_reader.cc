/*
 * Finishes the class whose short reads are inline in the header, and adds two parsers for text
 * that has already been read from a line. The std::string reads call the string_view reads and
 * copy the result, so both kinds move the position and the line numbers alike. The parsers touch
 * no reader state: a caller reads a line first, then passes it on.
 */
#include "casefile/case_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace quillfern {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Counts each line feed it passes, so a read that sets readLine_ after the skip names the line its
// value stands on.
void CaseReader::SkipWhiteSpaceRun() {
  const std::size_t size = bytes_.size();
  while (pos_ < size) {
    const unsigned char byteClass = byte_class::Of(bytes_[pos_]);
    if ((byteClass & byte_class::kWhiteSpace) == 0) break;
    if (byteClass & byte_class::kLineFeed) ++line_;
    ++pos_;
  }
}

// A failed read leaves the caller's string as it was.
bool CaseReader::ReadLine(std::string* line) {
  std::string_view view;
  if (!ReadLine(&view)) return false;
  line->assign(view);
  return true;
}

bool CaseReader::ReadWord(std::string* word) {
  std::string_view view;
  if (!ReadWord(&view)) return false;
  word->assign(view);
  return true;
}

bool CaseReader::ReadWordLine(std::string* word) {
  if (!ReadWord(word)) return false;
  SkipRestOfLine();
  return true;
}

// The two removed bytes are not compared with a quote: xyz gives y.
bool TakeEnclosedText(std::string* line) {
  if (line->empty()) return false;
  if (line->size() == 1) {
    line->clear();
  } else {
    line->erase(line->size() - 1);
    line->erase(0, 1);
  }
  return true;
}

bool TakeEnclosedText(std::string_view* line) {
  if (line->empty()) return false;
  *line = line->size() == 1 ? std::string_view()
                            : line->substr(1, line->size() - 2);
  return true;
}

double ParseVersionNumber(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && IsWhiteSpace(line[p])) ++p;
  bool negative = false;
  if (p < line.size() && (line[p] == '+' || line[p] == '-')) {
    negative = line[p] == '-';
    ++p;
  }
  const std::size_t mantissaStart = p;
  std::size_t intDigits = 0;
  while (p < line.size() && IsDigit(line[p])) ++p, ++intDigits;
  std::size_t fracDigits = 0;
  if (p < line.size() && line[p] == '.') {
    std::size_t q = p + 1;
    while (q < line.size() && IsDigit(line[q])) ++q, ++fracDigits;
    // A lone point leaves p where it was and is rejected below, while "7." takes the point in.
    if (intDigits > 0 || fracDigits > 0) p = q;
  }
  if (intDigits == 0 && fracDigits == 0) return -1;
  const std::size_t mantissaEnd = p;

  // An exponent counts only when it is complete: 'e' or 'E', an optional
  // sign and at least one digit.
  std::int64_t exponent = 0;
  if (p < line.size() && (line[p] == 'e' || line[p] == 'E')) {
    std::size_t q = p + 1;
    bool expNegative = false;
    if (q < line.size() && (line[q] == '+' || line[q] == '-')) {
      expNegative = line[q] == '-';
      ++q;
    }
    std::size_t expDigitsStart = q;
    while (q < line.size() && IsDigit(line[q])) {
      // Growth stops once the exponent has ten digits, which std::int64_t holds easily; further
      // digits are passed over.
      if (exponent < 1000000000) exponent = exponent * 10 + (line[q] - '0');
      ++q;
    }
    if (q > expDigitsStart) {
      p = q;
      if (expNegative) exponent = -exponent;
    } else {
      exponent = 0;
    }
  }

  // from_chars takes no leading '+', so hand it the text after the sign.
  double value = 0;
  const char* first = line.data() + mantissaStart;
  const char* last = line.data() + p;
  auto [ptr, ec] =
      std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow by the decimal magnitude of the
    // first significant digit.
    std::int64_t magnitude = 0;
    bool found = false;
    // The power of ten of the first nonzero digit decides: 1e999 gives 0 + 999, an infinity;
    // 0.001e-400 gives -3 - 400, the smallest positive double.
    std::int64_t position = static_cast<std::int64_t>(intDigits);
    for (std::size_t i = mantissaStart; i < mantissaEnd; ++i) {
      char c = line[i];
      if (c == '.') continue;
      --position;
      if (c != '0') {
        magnitude = position + exponent;
        found = true;
        break;
      }
    }
    if (!found) {
      value = 0;
    } else if (magnitude > 0) {
      value = std::numeric_limits<double>::infinity();
    } else {
      value = std::numeric_limits<double>::denorm_min();
    }
  } else if (ec != std::errc() || ptr != last) {
    return -1;
  }
  return negative ? -value : value;
}

}  // namespace quillfern
