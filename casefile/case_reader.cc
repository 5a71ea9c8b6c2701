#include "casefile/case_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace quillfern {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void CaseReader::SkipWhiteSpace() {
  while (pos_ < bytes_.size() && IsWhiteSpace(bytes_[pos_])) {
    if (bytes_[pos_] == '\n') ++line_;
    ++pos_;
  }
}

bool CaseReader::ReadLine(std::string* line) {
  readLine_ = line_;
  if (AtEnd()) return false;
  std::size_t end = bytes_.find('\n', pos_);
  std::size_t next;
  if (end == std::string_view::npos) {
    end = bytes_.size();
    next = end;
  } else {
    next = end + 1;
    ++line_;
    if (end > pos_ && bytes_[end - 1] == '\r') --end;
  }
  line->assign(bytes_.substr(pos_, end - pos_));
  pos_ = next;
  return true;
}

bool CaseReader::ReadNumber(std::int32_t* value) {
  SkipWhiteSpace();
  readLine_ = line_;
  std::size_t p = pos_;
  bool negative = false;
  if (p < bytes_.size() && (bytes_[p] == '+' || bytes_[p] == '-')) {
    negative = bytes_[p] == '-';
    ++p;
  }
  std::size_t digitsStart = p;
  while (p < bytes_.size() && IsDigit(bytes_[p])) ++p;
  if (p == digitsStart) return false;
  // Accumulate as a negative number so that INT32_MIN is representable.
  std::int64_t magnitude = 0;
  for (std::size_t i = digitsStart; i < p; ++i) {
    magnitude = magnitude * 10 + (bytes_[i] - '0');
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
      return false;
  }
  std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<std::int32_t>::max()) return false;
  *value = static_cast<std::int32_t>(signedValue);
  pos_ = p;
  return true;
}

bool CaseReader::ReadWord(std::string* word) {
  SkipWhiteSpace();
  readLine_ = line_;
  if (AtEnd()) return false;
  std::size_t p = pos_;
  while (p < bytes_.size() && !IsWhiteSpace(bytes_[p])) ++p;
  word->assign(bytes_.substr(pos_, p - pos_));
  pos_ = p;
  return true;
}

void CaseReader::SkipRestOfLine() {
  std::size_t end = bytes_.find('\n', pos_);
  if (end == std::string_view::npos) {
    pos_ = bytes_.size();
  } else {
    pos_ = end + 1;
    ++line_;
  }
}

bool CaseReader::ReadNumberLine(std::int32_t* value) {
  if (!ReadNumber(value)) return false;
  SkipRestOfLine();
  return true;
}

bool CaseReader::ReadWordLine(std::string* word) {
  if (!ReadWord(word)) return false;
  SkipRestOfLine();
  return true;
}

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
