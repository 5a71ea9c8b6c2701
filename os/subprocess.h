// A child process run directly, without a shell, whose standard output and
// standard error are read through pipes. One implementation per platform:
// subprocess_posix.cc, subprocess_win32.cc.
#ifndef QUILLFERN_OS_SUBPROCESS_H_
#define QUILLFERN_OS_SUBPROCESS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillfern {

class Subprocess {
 public:
  Subprocess();
  // Ends the process and every process it started, if still running, and
  // waits for it.
  ~Subprocess();

  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // What the child reads on its standard input.
  enum class Input {
    kEmpty,    // nothing: it is at its end at once
    kWritten,  // what Write() sends
  };

  // Variables the child's environment holds besides, or instead of, this
  // process's: each "NAME=value". Call it before Start().
  void SetEnvironment(std::vector<std::string> changes);

  // Starts "program" (a path, not looked up) with "arguments" as its
  // argument list, each passed as one argument whatever it holds. False,
  // with "*error" set, when it cannot be started.
  bool Start(const std::string& program,
             const std::vector<std::string>& arguments, std::string* error,
             Input input = Input::kEmpty);

  // Sends "bytes" to the child's standard input (started with
  // Input::kWritten) without ever waiting for the child to read them: what
  // does not fit yet is kept and sent by later calls of Read(). False once
  // the child's input is gone (it ended or closed it); the bytes are then
  // dropped.
  bool Write(std::string_view bytes);

  // Waits at most "timeoutMs" milliseconds for output and appends what came
  // to "*out" and "*err". False once the process has closed both streams
  // (usually: it ended); then it waits at most "timeoutMs" for the process
  // to end instead, so a caller can loop on Running() without spinning.
  bool Read(int timeoutMs, std::string* out, std::string* err);

  // Whether the process has not yet ended. Does not wait. Once it is
  // false, every process the child started has been ended too, even one
  // that left its process group or session (Linux) or was started
  // detached (Windows): nothing of it can hold the streams. On other POSIX
  // systems only the child's process group is ended: what left it lives
  // on, and may hold the streams.
  bool Running();

  // Ends the process and every process it started. Wait() then reaps it.
  void Kill();

  // Waits for the process to end and returns its exit status (128 plus the
  // signal number when a signal ended it; -1 when it cannot be known).
  // -1 when it never started. Call it once Running() is false or after
  // Kill(): it waits as long as the process runs.
  int Wait();

  // The operating system's id of the process; 0 before Start().
  long Id() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillfern

#endif  // QUILLFERN_OS_SUBPROCESS_H_
