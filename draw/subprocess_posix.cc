#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "draw/subprocess.h"

extern char** environ;

namespace quillfern {

struct Subprocess::State {
  pid_t pid = 0;
  bool reaped = false;
  int status = -1;
  int out = -1;  // read ends of the child's standard output and error
  int err = -1;
};

namespace {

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

}  // namespace

Subprocess::Subprocess() : state_(std::make_unique<State>()) {}

Subprocess::~Subprocess() {
  if (state_->pid > 0 && !state_->reaped) {
    Kill();
    Wait();
  }
  CloseFd(state_->out);
  CloseFd(state_->err);
}

bool Subprocess::Start(const std::string& program,
                       const std::vector<std::string>& arguments,
                       std::string* error) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec, so that no other child of this program inherits them
  // and keeps the streams open.
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  // A process group of its own, so that cancelling ends R and whatever R
  // started; default signal handling and no blocked signals, whatever the
  // host program set for itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP |
                                            POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes,
                                  argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(outPipe[1]);
  close(errPipe[1]);
  if (failure != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    *error = std::strerror(failure);
    return false;
  }
  fcntl(outPipe[0], F_SETFL, fcntl(outPipe[0], F_GETFL) | O_NONBLOCK);
  fcntl(errPipe[0], F_SETFL, fcntl(errPipe[0], F_GETFL) | O_NONBLOCK);
  state_->pid = pid;
  state_->out = outPipe[0];
  state_->err = errPipe[0];
  return true;
}

bool Subprocess::Read(int timeoutMs, std::string* out, std::string* err) {
  pollfd fds[2];
  nfds_t count = 0;
  if (state_->out >= 0) fds[count++] = {state_->out, POLLIN, 0};
  if (state_->err >= 0) fds[count++] = {state_->err, POLLIN, 0};
  if (count == 0) return false;
  const int ready = poll(fds, count, timeoutMs);
  if (ready <= 0) return true;  // timed out, or interrupted: try again
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == state_->out) {
      Drain(state_->out, out);
    } else {
      Drain(state_->err, err);
    }
  }
  return state_->out >= 0 || state_->err >= 0;
}

bool Subprocess::Running() {
  if (state_->pid <= 0 || state_->reaped) return false;
  siginfo_t info;
  info.si_pid = 0;
  if (waitid(P_PID, static_cast<id_t>(state_->pid), &info,
             WEXITED | WNOHANG | WNOWAIT) != 0) {
    return false;
  }
  return info.si_pid == 0;
}

void Subprocess::Kill() {
  if (state_->pid <= 0 || state_->reaped) return;
  // The group is the child's own; the child itself is killed too should
  // it have left the group.
  kill(-state_->pid, SIGKILL);
  kill(state_->pid, SIGKILL);
}

int Subprocess::Wait() {
  if (state_->pid <= 0) return -1;
  if (state_->reaped) return state_->status;
  // Waited for without reaping first: while the child is a zombie its id
  // cannot be reused, so the group it leads can be ended safely, taking
  // along anything R started and left behind.
  siginfo_t info;
  int waited;
  do {
    waited =
        waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOWAIT);
  } while (waited < 0 && errno == EINTR);
  kill(-state_->pid, SIGKILL);
  int status = 0;
  pid_t done;
  do {
    done = waitpid(state_->pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  state_->reaped = true;
  if (done < 0) {
    state_->status = -1;
  } else if (WIFEXITED(status)) {
    state_->status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    state_->status = 128 + WTERMSIG(status);
  }
  return state_->status;
}

long Subprocess::Id() const { return static_cast<long>(state_->pid); }

}  // namespace quillfern
