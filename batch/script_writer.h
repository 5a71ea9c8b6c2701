// Buffered writing of the command script, with every line end written as
// carriage return plus line feed whatever the platform.
#ifndef QUILLFERN_BATCH_SCRIPT_WRITER_H_
#define QUILLFERN_BATCH_SCRIPT_WRITER_H_

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

namespace quillfern {

class ScriptWriter {
 public:
  // "stream" or "file" must stay open while the writer is in use. Bytes
  // reach them only through Flush() or a full buffer.
  explicit ScriptWriter(std::ostream& stream) : stream_(&stream) {}
  explicit ScriptWriter(std::FILE* file) : file_(file) {}

  ScriptWriter(const ScriptWriter&) = delete;
  ScriptWriter& operator=(const ScriptWriter&) = delete;

  // Writes "text" with each "\n" as "\r\n". Nothing else is changed.
  void Write(std::string_view text);

  // Hands the buffer on (and flushes a stream). False once any write failed.
  bool Flush();

  bool ok() const { return !error_; }
  // Why a write failed, when it did.
  const std::error_code& error() const { return error_; }

 private:
  void Drain();
  // Hands "bytes" to the stream or file unless a write failed before.
  void Send(std::string_view bytes);

  std::string buffer_;
  std::ostream* stream_ = nullptr;
  std::FILE* file_ = nullptr;
  std::error_code error_;
};

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_SCRIPT_WRITER_H_
