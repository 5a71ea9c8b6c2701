// The command script on disk. It is written to a temporary file beside the
// chosen path and moved into place only when complete, so a run that fails
// leaves neither a half-written script nor a lost old one.
#ifndef QUILLFERN_BATCH_SCRIPT_FILE_H_
#define QUILLFERN_BATCH_SCRIPT_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace quillfern {

class ScriptFile {
 public:
  ScriptFile() = default;
  // Removes the temporary file unless Commit() succeeded.
  ~ScriptFile();

  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Prepares to write the script to "path". False, with "*reason" saying
  // why, when it cannot be written there; nothing is then left on disk.
  // A device that takes bytes (/dev/null) is written directly, since it
  // cannot be replaced; anything else that is not a regular file (a FIFO,
  // a socket, a folder) is refused without waiting on it.
  bool Open(const std::string& path, std::string* reason);

  // Where the bytes go until Commit(); null before a successful Open().
  std::FILE* file() const { return file_; }

  // Writes "bytes" after what was written. False, with "*reason" giving
  // the system's reason ("No space left on device"), when they could not
  // all be written.
  bool Write(std::string_view bytes, std::string* reason);

  // Closes the file and moves it into place. False, with "*reason", when
  // the bytes could not all be stored; the old script is then untouched.
  bool Commit(std::string* reason);

 private:
  void Discard();

  std::string target_;
  std::string temp_;  // empty when writing directly
  std::FILE* file_ = nullptr;
};

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_SCRIPT_FILE_H_
