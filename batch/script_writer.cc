#include "batch/script_writer.h"

#include <cerrno>

namespace quillfern {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 16;

}  // namespace

void ScriptWriter::Write(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lineFeed = text.find('\n', start);
    if (lineFeed == std::string_view::npos) {
      buffer_.append(text, start);
      start = text.size();
    } else {
      buffer_.append(text, start, lineFeed - start);
      buffer_ += "\r\n";
      start = lineFeed + 1;
    }
    if (buffer_.size() >= kBufferSize) Drain();
  }
}

bool ScriptWriter::Flush() {
  Drain();
  if (error_) return false;
  if (file_) {
    errno = 0;
    if (std::fflush(file_) != 0)
      error_ =
          std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  } else {
    stream_->flush();
    if (!*stream_) error_ = std::make_error_code(std::errc::io_error);
  }
  return ok();
}

void ScriptWriter::Drain() {
  if (buffer_.empty()) return;
  if (!error_) {
    if (file_) {
      errno = 0;
      if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) !=
          buffer_.size()) {
        error_ =
            std::error_code(errno != 0 ? errno : EIO, std::generic_category());
      }
    } else {
      stream_->write(buffer_.data(),
                     static_cast<std::streamsize>(buffer_.size()));
      if (!*stream_) error_ = std::make_error_code(std::errc::io_error);
    }
  }
  // After a failure the rest is dropped; the caller learns it at Flush().
  buffer_.clear();
}

}  // namespace quillfern
