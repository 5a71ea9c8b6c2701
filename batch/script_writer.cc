#include "batch/script_writer.h"

#include <cerrno>

namespace quillfern {

ScriptWriter::ScriptWriter(std::ostream& stream)
    : buffer_(new char[kBufferSize]), stream_(&stream) {
  next_ = buffer_.get();
  end_ = next_ + kBufferSize;
}

ScriptWriter::ScriptWriter(std::FILE* file)
    : buffer_(new char[kBufferSize]), file_(file) {
  next_ = buffer_.get();
  end_ = next_ + kBufferSize;
}

void ScriptWriter::Write(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lineFeed = text.find('\n', start);
    if (lineFeed == std::string_view::npos) {
      Append(text.substr(start));
      return;
    }
    Append(text.substr(start, lineFeed - start));
    EndLine();
    start = lineFeed + 1;
  }
}

void ScriptWriter::Overflow(std::string_view text) {
  Drain();
  if (text.size() >= kBufferSize) {
    // A piece as large as the buffer (a huge case has a few) goes out as it
    // is, not copied through the buffer.
    Send(text);
  } else {
    Append(text);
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
  const std::size_t size = static_cast<std::size_t>(next_ - buffer_.get());
  if (size == 0) return;
  Send(std::string_view(buffer_.get(), size));
  // After a failure the rest is dropped; the caller learns it at Flush().
  next_ = buffer_.get();
}

void ScriptWriter::Send(std::string_view bytes) {
  sent_ += bytes.size();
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
