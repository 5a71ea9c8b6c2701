// The child runs under a keeper: a forked copy of this program that makes
// itself a subreaper (PR_SET_CHILD_SUBREAPER), starts the child, and ends
// everything the child started, even what left the child's process group
// or session, once the child ends or the keeper is told to (or this
// program dies).
//
// The subreaper, the list of the keeper's children in /proc, and the
// system calls that make descriptors close-on-exec at once are Linux's.
// Elsewhere the keeper falls back to plain POSIX calls and to the child's
// process group: it kills that group, which holds all the child started
// unless something left it (setsid(), setpgid()); such a process is given
// to init when its parent ends and may outlive the run, holding the
// child's streams. That is weaker, and said so in the README. Building
// with QUILLFERN_GENERIC_POSIX takes the fallback on Linux too, so that it
// is built and tested where the tests run. The host program's own
// children and its signal handling stay untouched, which matters when the
// host is a GUI program that has children of its own; and no cgroup write
// access is needed.
//
// Between fork() and exec the keeper uses only async-signal-safe calls and
// raw system calls: the host may have other threads holding locks.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__) && !defined(QUILLFERN_GENERIC_POSIX)
#define QUILLFERN_LINUX_KEEPER 1
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "os/subprocess.h"

#ifdef __APPLE__
// A shared library or bundle (the R package is one) cannot link "environ"
// on macOS; the process's environment is reached this way instead.
#include <crt_externs.h>
#define environ (*_NSGetEnviron())
#else
extern char** environ;
#endif

namespace quillfern {

namespace {

// Ends a forked process at once, as _exit() does: no exit handlers of the
// host, no flushing of its buffers. Not _exit() itself, because R's package
// checks reject a library that links it. Elsewhere than on Linux the
// process kills itself: no one reads these statuses (the keeper tells the
// host what it needs through the reports pipe).
[[noreturn]] void EndForkedProcess(int status) {
#ifdef QUILLFERN_LINUX_KEEPER
  for (;;) syscall(SYS_exit_group, status);
#else
  (void)status;
  for (;;) kill(getpid(), SIGKILL);
#endif
}

// A pipe, or a connected pair of stream sockets, whose ends are
// close-on-exec, so that no other child of this program inherits them and
// keeps the streams open. Linux sets the flag as it makes them; elsewhere
// it is set just after, and a child that another thread of the host
// starts in between (not a keeper, which closes what is not its own) may
// hold an end open as long as it runs.
bool MakePipe(int (&fds)[2]) {
#ifdef QUILLFERN_LINUX_KEEPER
  return pipe2(fds, O_CLOEXEC) == 0;
#else
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
#endif
}

// Sending on the second end never waits (on Linux each send says so; the
// first end waits only where "firstWaits", as a child's standard input
// must).
bool MakeSocketPair(int (&fds)[2], bool firstWaits) {
#ifdef QUILLFERN_LINUX_KEEPER
  (void)firstWaits;
  return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
#else
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return false;
  for (const int fd : fds) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Telling the keeper must never wait on it; the keeper only polls.
    if (fd != fds[0] || !firstWaits)
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  }
  return true;
#endif
}

// Sends without waiting and without raising SIGPIPE when the other end is
// gone; send()'s result and errno. Where neither MSG_NOSIGNAL nor
// SO_NOSIGPIPE is to be had, SIGPIPE is blocked in this thread for the
// send, and one that the send raised is taken before the mask is restored
// (the socket's sending end is nonblocking there).
ssize_t SendQuietly(int fd, const char* data, std::size_t size) {
#ifdef QUILLFERN_LINUX_KEEPER
  return send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
#elif defined(SO_NOSIGPIPE)
  return send(fd, data, size, 0);
#else
  sigset_t pipeSignal, before, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  if (pthread_sigmask(SIG_BLOCK, &pipeSignal, &before) != 0) return -1;
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t sent = send(fd, data, size, 0);
  const int sendError = errno;
  if (sent < 0 && sendError == EPIPE && !pendingBefore) {
    sigpending(&pending);
    int taken;
    if (sigismember(&pending, SIGPIPE) == 1) sigwait(&pipeSignal, &taken);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = sendError;
  return sent;
#endif
}

// The keeper's reports to the host, each one write of a whole message.
enum Report : std::int32_t {
  kStarted = 1,  // value: the child's process id
  kNotStarted,   // value: errno of the failed exec
  kEnded,        // value: the child's wait status; everything else is gone
};
struct Message {
  std::int32_t report;
  std::int32_t value;
};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads what is there; closes "fd" at the end of the stream.
void Drain(int& fd, std::string* text) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text->append(buffer, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buffer) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    CloseFd(fd);
    return;
  }
}

// --- The keeper: async-signal-safe code only. ---

void Send(int fd, Report report, int value) {
  const Message message{report, value};
  while (write(fd, &message, sizeof message) < 0 && errno == EINTR) {
  }
}

void SetDisposition(int signal, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// poll() with nothing to watch: a pause that is safe after fork().
void Sleep(int milliseconds) { poll(nullptr, 0, milliseconds); }

#ifdef QUILLFERN_LINUX_KEEPER
// The parent process id in the text of /proc/<pid>/stat, or -1. The name
// in parentheses may hold anything, ')' included: the fields follow the
// last ')'.
long ParentInStat(const char* text, ssize_t length) {
  ssize_t close = -1;
  for (ssize_t i = 0; i < length; ++i) {
    if (text[i] == ')') close = i;
  }
  // ") S PPID ..."
  ssize_t i = close + 2;
  if (close < 0 || i + 2 >= length) return -1;
  i += 2;
  long parent = 0;
  bool any = false;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    parent = parent * 10 + (text[i] - '0');
    any = true;
  }
  return any ? parent : -1;
}
#endif

// Kills every child of this process; how many it found. Only a subreaper
// inherits the orphans of the child's processes, so elsewhere there is
// nothing to look for: the group kill in EndEverything() is all there is.
int KillChildren(pid_t self) {
#ifndef QUILLFERN_LINUX_KEEPER
  (void)self;
  return 0;
#else
  const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return 0;
  int found = 0;
  alignas(8) char entries[8192];
  for (;;) {
    const long n = syscall(SYS_getdents64, proc, entries, sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] < '1' || name[0] > '9') continue;
      char path[64] = "/proc/";
      std::size_t length = 6;
      for (const char* c = name; *c && length < 48; ++c) path[length++] = *c;
      std::memcpy(path + length, "/stat", 6);
      const int stat = openat(proc, path + 6, O_RDONLY | O_CLOEXEC);
      if (stat < 0) continue;
      char text[1024];
      const ssize_t read = ::read(stat, text, sizeof text);
      close(stat);
      if (read <= 0 || ParentInStat(text, read) != self) continue;
      long pid = 0;
      for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
        pid = pid * 10 + (*c - '0');
      kill(static_cast<pid_t>(pid), SIGKILL);
      ++found;
    }
  }
  close(proc);
  return found;
#endif
}

// Ends and reaps everything left below the keeper: the child's group at
// once (the child is not yet reaped, so the group's id is still its own),
// then every process that came to the keeper as its parent ended, until no
// child is left. "*childStatus" gets the child's wait status.
void EndEverything(pid_t self, pid_t child, bool* childReaped,
                   int* childStatus) {
  if (!*childReaped) {
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
  }
  // A process stuck in the kernel (a hung network file system) cannot be
  // ended; after some seconds the keeper stops trying rather than hang.
  for (int round = 0; round < 2500; ++round) {
    KillChildren(self);
    int status = 0;
    pid_t done;
    while ((done = waitpid(-1, &status, WNOHANG)) > 0) {
      if (done == child) {
        *childReaped = true;
        *childStatus = status;
      }
    }
    if (done < 0 && errno == ECHILD) return;
    if (done < 0 && errno != EINTR) return;
    Sleep(2);
  }
}

// Closes the descriptors from "from" to "until" (inclusive) in one system
// call where there is one; false where the caller must close them one by
// one.
bool CloseRange(unsigned from, unsigned until) {
#ifdef QUILLFERN_LINUX_KEEPER
  return syscall(SYS_close_range, from, until, 0) == 0;
#else
  (void)from;
  (void)until;
  return false;
#endif
}

// Closes every descriptor from 3 up but those in "keep" (ascending): the
// keeper must not hold another run's pipes open, as a fork of a host with
// several runs under way would. Without close_range() it closes up to the
// descriptor limit (at most 65536): listing /dev/fd would allocate.
void CloseOthers(const int (&keep)[5]) {
  unsigned from = 3;
  for (const int fd : keep) {
    const unsigned until = static_cast<unsigned>(fd);
    if (until > from && !CloseRange(from, until - 1)) {
      for (unsigned i = from; i < until; ++i) close(static_cast<int>(i));
    }
    if (until + 1 > from) from = until + 1;
  }
  if (!CloseRange(from, ~0U)) {
    rlimit limit{};
    rlim_t last = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < last)
      last = limit.rlim_cur;
    for (rlim_t i = from; i < last; ++i) close(static_cast<int>(i));
  }
}

[[noreturn]] void Keep(const char* program, char* const* argv,
                       char* const* envp, int inRead, int outWrite,
                       int errWrite, int lifeline, int reports) {
  int keep[5] = {inRead, outWrite, errWrite, lifeline, reports};
  for (int i = 1; i < 5; ++i) {
    for (int j = i; j > 0 && keep[j - 1] > keep[j]; --j) {
      const int swap = keep[j];
      keep[j] = keep[j - 1];
      keep[j - 1] = swap;
    }
  }
  CloseOthers(keep);
  // A group of its own keeps the terminal's signals away: the host hears
  // them and tells the keeper through the lifeline.
  setpgid(0, 0);
  SetDisposition(SIGINT, SIG_IGN);
  SetDisposition(SIGHUP, SIG_IGN);
  SetDisposition(SIGTERM, SIG_IGN);
  SetDisposition(SIGQUIT, SIG_IGN);
  SetDisposition(SIGPIPE, SIG_IGN);
  SetDisposition(SIGCHLD, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const pid_t self = getpid();
#ifdef QUILLFERN_LINUX_KEEPER
  // Orphans of the child's processes come to the keeper, not to init.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
#endif

  int execError[2];
  if (!MakePipe(execError)) {
    Send(reports, kNotStarted, errno);
    EndForkedProcess(0);
  }
  // A plain fork of the process, without the fork handlers that the
  // host's libraries may have registered. Elsewhere fork() runs them; the
  // keeper has but one thread, so they find no lock held by another.
#ifdef QUILLFERN_LINUX_KEEPER
  const long forked = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
#else
  const long forked = fork();
#endif
  if (forked == 0) {
    // A group of its own for the child too, so that all of it can be
    // ended at once; default signal handling and no blocked signals.
    setpgid(0, 0);
    for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE})
      SetDisposition(signal, SIG_DFL);
    if (inRead == 0) {
      fcntl(0, F_SETFD, 0);
    } else {
      dup2(inRead, 0);
    }
    dup2(outWrite, 1);
    dup2(errWrite, 2);
    execve(program, argv, envp);
    const int failure = errno;
    while (write(execError[1], &failure, sizeof failure) < 0 &&
           errno == EINTR) {
    }
    EndForkedProcess(127);
  }
  // The keeper holds none of the child's streams, or they would never
  // end.
  close(inRead);
  close(outWrite);
  close(errWrite);
  close(execError[1]);
  if (forked < 0) {
    Send(reports, kNotStarted, errno);
    EndForkedProcess(0);
  }
  const pid_t child = static_cast<pid_t>(forked);
  int failure = 0;
  ssize_t n;
  while ((n = read(execError[0], &failure, sizeof failure)) < 0 &&
         errno == EINTR) {
  }
  close(execError[0]);
  bool childReaped = false;
  int childStatus = 0;
  if (n == static_cast<ssize_t>(sizeof failure)) {
    EndEverything(self, child, &childReaped, &childStatus);
    Send(reports, kNotStarted, failure);
    EndForkedProcess(0);
  }
  Send(reports, kStarted, child);

  for (bool childEnded = false; !childEnded;) {
    pollfd watch{lifeline, POLLIN, 0};
    // A byte, the end of the lifeline (the host closed it or died):
    // end it all now.
    if (poll(&watch, 1, 20) > 0) break;
    // Ended children are looked at before they are reaped: the child
    // itself is left a zombie, so that its id, which is its group's, is
    // not reused before the group is ended. Orphans that ended are reaped.
    for (;;) {
      siginfo_t info;
      info.si_pid = 0;
      if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid == 0) {
        break;
      }
      if (info.si_pid == child) {
        childEnded = true;
        break;
      }
      waitpid(info.si_pid, nullptr, WNOHANG);
    }
  }
  EndEverything(self, child, &childReaped, &childStatus);
  // -1: the child could not be reaped, and its status is unknown.
  Send(reports, kEnded, childReaped ? childStatus : -1);
  EndForkedProcess(0);
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

struct Subprocess::State {
  pid_t keeper = 0;
  pid_t pid = 0;  // the child's
  bool keeperReaped = false;
  bool ended = false;  // the child ended and everything it left was ended
  int status = -1;
  int out = -1;  // read ends of the child's standard output and error
  int err = -1;
  int in = -1;          // the sending end of the child's standard input
  std::string sending;  // what Write() was given and the child has not taken
  std::vector<std::string> environment;  // "NAME=value" for the child

  // Sends what the child has room for, never waiting.
  void Send() {
    while (in >= 0 && !sending.empty()) {
      const ssize_t n = SendQuietly(in, sending.data(), sending.size());
      if (n > 0) {
        sending.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else {
        // The child's input is gone.
        CloseFd(in);
        sending.clear();
      }
    }
  }
  int lifeline = -1;  // closing it tells the keeper to end everything
  int reports = -1;   // the keeper's messages

  // Reads one message, waiting at most "timeoutMs" (-1: for good). False
  // when none came.
  bool Receive(Message* message, int timeoutMs) {
    if (reports < 0) return false;
    pollfd watch{reports, POLLIN, 0};
    int ready;
    do {
      ready = poll(&watch, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR && timeoutMs < 0);
    if (ready <= 0) return false;
    ssize_t n;
    do {
      n = read(reports, message, sizeof *message);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof *message)) return true;
    // The keeper is gone without a word: nothing more will come.
    CloseFd(reports);
    message->report = kEnded;
    message->value = -1;
    return true;
  }

  // Takes a waiting message of the child's end, if there is one.
  void Hear(int timeoutMs) {
    if (ended) return;
    Message message{};
    if (!Receive(&message, timeoutMs)) return;
    if (message.report == kEnded) {
      ended = true;
      status = message.value < 0 ? -1 : DecodeStatus(message.value);
    }
  }

  // A keeper that died without a word (killed from outside) leaves an
  // ended child of unknown status.
  void CheckKeeper() {
    if (keeperReaped) return;
    const pid_t done = waitpid(keeper, nullptr, WNOHANG);
    if (done != keeper && !(done < 0 && errno == ECHILD)) return;
    keeperReaped = true;
    Hear(0);
    if (!ended) {
      ended = true;
      status = -1;
    }
  }

  void ReapKeeper() {
    if (keeper <= 0 || keeperReaped) return;
    pid_t done;
    do {
      done = waitpid(keeper, nullptr, 0);
    } while (done < 0 && errno == EINTR);
    keeperReaped = true;
  }
};

Subprocess::Subprocess() : state_(std::make_unique<State>()) {}

Subprocess::~Subprocess() {
  if (state_->keeper > 0 && !state_->keeperReaped) {
    Kill();
    Wait();
  }
  CloseFd(state_->out);
  CloseFd(state_->err);
  CloseFd(state_->in);
  CloseFd(state_->lifeline);
  CloseFd(state_->reports);
}

void Subprocess::SetEnvironment(std::vector<std::string> changes) {
  state_->environment = std::move(changes);
}

bool Subprocess::Start(const std::string& program,
                       const std::vector<std::string>& arguments,
                       std::string* error, Input input) {
  // Close-on-exec, so that no other child of this program inherits them
  // and keeps the streams open. The lifeline is a socket, so that telling
  // the keeper never raises SIGPIPE here once the keeper is gone.
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int reports[2] = {-1, -1};
  int lifeline[2] = {-1, -1};
  // The child's input: nothing, or a socket, so that writing to it never
  // raises SIGPIPE here once the child is gone. The child reads it as
  // any standard input, waiting; only this end never waits.
  int inPipe[2] = {-1, -1};
  const bool inMade =
      input == Input::kWritten
          ? MakeSocketPair(inPipe, /*firstWaits=*/true)
          : (inPipe[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;
  if (!inMade || !MakePipe(outPipe) || !MakePipe(errPipe) ||
      !MakePipe(reports) || !MakeSocketPair(lifeline, /*firstWaits=*/false)) {
    *error = std::strerror(errno);
    for (int* fd : {inPipe, outPipe, errPipe, reports, lifeline}) {
      CloseFd(fd[0]);
      CloseFd(fd[1]);
    }
    return false;
  }

  // Everything the keeper needs is made before fork(): it allocates
  // nothing.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // This process's environment, each variable the caller sets replaced.
  std::vector<char*> envp;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view entry(*variable);
    bool replaced = false;
    for (const std::string& change : state_->environment) {
      const std::size_t name = change.find('=') + 1;
      replaced = replaced || entry.substr(0, name) == change.substr(0, name);
    }
    if (!replaced) envp.push_back(*variable);
  }
  for (std::string& change : state_->environment) envp.push_back(change.data());
  envp.push_back(nullptr);

  const pid_t keeper = fork();
  if (keeper == 0) {
    if (inPipe[1] >= 0) close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    close(lifeline[1]);
    close(reports[0]);
    Keep(program.c_str(), argv.data(), envp.data(), inPipe[0], outPipe[1],
         errPipe[1], lifeline[0], reports[1]);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  close(lifeline[0]);
  close(reports[1]);
  state_->out = outPipe[0];
  state_->err = errPipe[0];
  state_->lifeline = lifeline[1];
  state_->reports = reports[0];
  state_->in = inPipe[1];
  if (keeper < 0) {
    *error = std::strerror(errno);
    CloseFd(state_->in);
    CloseFd(state_->out);
    CloseFd(state_->err);
    CloseFd(state_->lifeline);
    CloseFd(state_->reports);
    return false;
  }
  state_->keeper = keeper;

  Message message{};
  if (!state_->Receive(&message, -1) || message.report != kStarted) {
    *error = message.report == kNotStarted ? std::strerror(message.value)
                                           : "the child could not be started";
    state_->ReapKeeper();
    state_->keeper = 0;
    CloseFd(state_->in);
    CloseFd(state_->out);
    CloseFd(state_->err);
    CloseFd(state_->lifeline);
    CloseFd(state_->reports);
    return false;
  }
  state_->pid = message.value;
  fcntl(state_->out, F_SETFL, fcntl(state_->out, F_GETFL) | O_NONBLOCK);
  fcntl(state_->err, F_SETFL, fcntl(state_->err, F_GETFL) | O_NONBLOCK);
  return true;
}

bool Subprocess::Write(std::string_view bytes) {
  if (state_->in < 0) return false;
  state_->sending.append(bytes);
  state_->Send();
  return state_->in >= 0;
}

bool Subprocess::Read(int timeoutMs, std::string* out, std::string* err) {
  state_->Send();
  pollfd fds[3];
  nfds_t count = 0;
  if (state_->out >= 0) fds[count++] = {state_->out, POLLIN, 0};
  if (state_->err >= 0) fds[count++] = {state_->err, POLLIN, 0};
  const bool reading = count > 0;
  if (reading && state_->in >= 0 && !state_->sending.empty())
    fds[count++] = {state_->in, POLLOUT, 0};
  if (!reading) {
    // Nothing more to read; wait for the end instead, so that a caller
    // looping on Running() does not spin.
    state_->Hear(timeoutMs);
    return false;
  }
  const int ready = poll(fds, count, timeoutMs);
  if (ready <= 0) return true;  // timed out, or interrupted: try again
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == state_->in) {
      state_->Send();
    } else if (fds[i].fd == state_->out) {
      Drain(state_->out, out);
    } else {
      Drain(state_->err, err);
    }
  }
  return state_->out >= 0 || state_->err >= 0;
}

bool Subprocess::Running() {
  if (state_->keeper <= 0) return false;
  state_->Hear(0);
  if (!state_->ended) state_->CheckKeeper();
  return !state_->ended;
}

void Subprocess::Kill() {
  // The keeper ends the child and everything below it; the child's id is
  // never signalled from here, as it may already be reaped and reused.
  // A byte wakes the keeper even should another process hold the socket.
  if (state_->lifeline >= 0) {
    const char end = 'k';
    SendQuietly(state_->lifeline, &end, 1);
  }
  CloseFd(state_->lifeline);
}

int Subprocess::Wait() {
  if (state_->keeper <= 0) return -1;
  while (!state_->ended) {
    state_->Hear(100);
    if (!state_->ended) state_->CheckKeeper();
  }
  state_->ReapKeeper();
  return state_->status;
}

long Subprocess::Id() const { return static_cast<long>(state_->pid); }

}  // namespace quillfern
