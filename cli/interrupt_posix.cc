#include <signal.h>

#include <cstring>

#include "cli/command_line.h"
#include "cli/interrupt.h"

namespace quillfern {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(kSignals)];

// A second signal of the same kind ends the program at once, as the user
// who repeats it expects; R is ended all the same, as its keeper sees the
// program go.
extern "C" void OnInterrupt(int signal) {
  InterruptDrawing();
  struct sigaction defaults;
  std::memset(&defaults, 0, sizeof defaults);
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigaction(signal, &defaults, nullptr);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &previous[i]);
}

InterruptWatch::~InterruptWatch() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous[i], nullptr);
}

}  // namespace quillfern
