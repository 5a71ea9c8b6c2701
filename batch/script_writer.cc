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
    const std::size_t end =
        lineFeed == std::string_view::npos ? text.size() : lineFeed;
    if (end - start >= kBufferSize) {
      // A run longer than the buffer (a huge case's statements are a few
      // very long lines) goes out as it is, not copied through the buffer.
      Drain();
      Send(text.substr(start, end - start));
    } else {
      buffer_.append(text, start, end - start);
    }
    if (lineFeed == std::string_view::npos) {
      start = text.size();
    } else {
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
  Send(buffer_);
  // After a failure the rest is dropped; the caller learns it at Flush().
  buffer_.clear();
}

void ScriptWriter::Send(std::string_view bytes) {
  if (error_) return;
  if (file_) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      error_ =
          std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
  } else {
    stream_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!*stream_) error_ = std::make_error_code(std::errc::io_error);
  }
}

}  // namespace quillfern
