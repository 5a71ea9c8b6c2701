// A destination for statement text written once, front to back: the command
// script's buffer, or a string for callers that want the text itself.
//
// Appending is inline and copies into a window [next_, end_) that the
// destination provides, so that the millions of small pieces of a huge case
// cost a copy each, not a call each.
#ifndef QUILLFERN_CASEFILE_TEXT_OUT_H_
#define QUILLFERN_CASEFILE_TEXT_OUT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace quillfern {

class TextOut {
 public:
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  virtual ~TextOut() = default;

  // Appends "text" as it is. It must hold no line feed: lines are ended
  // with EndLine(), in the destination's own line end.
  void Append(std::string_view text) {
    const std::size_t size = text.size();
    const std::size_t room = static_cast<std::size_t>(end_ - next_);
    if (size <= 16 && room >= 16) {
      // Most pieces are short (a name, "NA", a separator): two overlapping
      // fixed-size copies cost less than a call to memcpy.
      const char* from = text.data();
      if (size >= 8) {
        std::memcpy(next_, from, 8);
        std::memcpy(next_ + size - 8, from + size - 8, 8);
      } else if (size >= 4) {
        std::memcpy(next_, from, 4);
        std::memcpy(next_ + size - 4, from + size - 4, 4);
      } else {
        for (std::size_t i = 0; i < size; ++i) next_[i] = from[i];
      }
      next_ += size;
    } else if (size <= room) {
      std::memcpy(next_, text.data(), size);
      next_ += size;
    } else {
      Overflow(text);
    }
  }

  // Appends "unit" (not empty) "count" times, by doubling what has been
  // written rather than piece by piece: runs of "NA" and of separators.
  void AppendRepeated(std::string_view unit, std::size_t count) {
    while (count > 0) {
      std::size_t fit = static_cast<std::size_t>(end_ - next_) / unit.size();
      if (fit == 0) {
        Append(unit);  // moves the window on
        --count;
        continue;
      }
      if (fit > count) fit = count;
      const std::size_t total = fit * unit.size();
      std::memcpy(next_, unit.data(), unit.size());
      for (std::size_t done = unit.size(); done < total;) {
        const std::size_t part = done < total - done ? done : total - done;
        std::memcpy(next_ + done, next_, part);
        done += part;
      }
      next_ += total;
      count -= fit;
    }
  }
  void Append(char c) {
    if (next_ != end_) {
      *next_++ = c;
    } else {
      Overflow(std::string_view(&c, 1));
    }
  }

  virtual void EndLine() = 0;

 protected:
  TextOut() = default;

  // Takes "text", which does not fit into the window; may move the window.
  virtual void Overflow(std::string_view text) = 0;

  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Appends to a string, with "\n" line ends. The string holds the text once
// the object is gone (or after Finish()).
class StringTextOut final : public TextOut {
 public:
  // "text" must outlive this object; "expectedSize" bytes are made room
  // for at once, so that a text whose size is known is never copied.
  explicit StringTextOut(std::string& text, std::size_t expectedSize = 0);
  ~StringTextOut() override { Finish(); }

  void EndLine() override { Append('\n'); }

  // Cuts the string to what was appended. Appending may go on afterwards.
  void Finish();

 private:
  void Overflow(std::string_view text) override;

  std::string& text_;
};

// Counts what is appended, as StringTextOut would hold it, keeping nothing.
class CountingTextOut final : public TextOut {
 public:
  CountingTextOut() {
    next_ = window_;
    end_ = window_ + sizeof window_;
  }

  void EndLine() override { Append('\n'); }

  std::size_t count() const {
    return counted_ + static_cast<std::size_t>(next_ - window_);
  }

 private:
  void Overflow(std::string_view text) override {
    counted_ += static_cast<std::size_t>(next_ - window_) + text.size();
    next_ = window_;
  }

  // Pieces are copied into the window, which is simply overwritten, so that
  // counting costs what writing costs, not a call per piece.
  char window_[4096];
  std::size_t counted_ = 0;
};

}  // namespace quillfern

#endif  // QUILLFERN_CASEFILE_TEXT_OUT_H_
