// Buffered writing of the command script, with every line end written as
// carriage return plus line feed whatever the platform.
#ifndef QUILLFERN_BATCH_SCRIPT_WRITER_H_
#define QUILLFERN_BATCH_SCRIPT_WRITER_H_

#include <cstdio>
#include <memory>
#include <ostream>
#include <string_view>
#include <system_error>

#include "casefile/text_out.h"

namespace quillfern {

// Statements are appended straight into the writer's buffer (see TextOut),
// which goes out whenever it is full.
class ScriptWriter final : public TextOut {
 public:
  // The bytes handed on at a time.
  static constexpr std::size_t kBufferSize = std::size_t{256} << 10;

  // "stream" or "file" must stay open while the writer is in use. Bytes
  // reach them only through Flush() or a full buffer.
  explicit ScriptWriter(std::ostream& stream);
  explicit ScriptWriter(std::FILE* file);

  // Writes "text" with each "\n" as "\r\n". Nothing else is changed.
  void Write(std::string_view text);

  void EndLine() override { Append("\r\n"); }

  // Hands the buffer on (and flushes a stream). False once any write failed.
  bool Flush();

  // Bytes written so far, line ends counted as the two bytes they become:
  // the offset in the script at which the next text starts.
  std::size_t position() const {
    return sent_ + static_cast<std::size_t>(next_ - buffer_.get());
  }

  bool ok() const { return !error_; }
  // Why a write failed, when it did.
  const std::error_code& error() const { return error_; }

 private:
  void Overflow(std::string_view text) override;
  void Drain();
  // Hands "bytes" to the stream or file unless a write failed before.
  void Send(std::string_view bytes);

  std::unique_ptr<char[]> buffer_;
  std::ostream* stream_ = nullptr;
  std::FILE* file_ = nullptr;
  std::size_t sent_ = 0;  // bytes handed on, written or not
  std::error_code error_;
};

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_SCRIPT_WRITER_H_
