// Hearing, while R draws, that the user wants the command line to stop:
// Ctrl-C, a request to end (SIGTERM) or a terminal that hangs up (SIGHUP);
// on Windows the console's Ctrl-C, Ctrl-Break, close, log-off and shut-down
// events. Each one calls InterruptDrawing(), so that R and everything it
// started are ended and the report is still written. One implementation
// per platform.
#ifndef QUILLFERN_CLI_INTERRUPT_H_
#define QUILLFERN_CLI_INTERRUPT_H_

namespace quillfern {

// Listens from construction to destruction, then restores what was there.
// At most one at a time.
class InterruptWatch {
 public:
  InterruptWatch();
  // On Windows a console that is closing waits (a few seconds at most) for
  // this, so the run can end R and write its report first.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
};

}  // namespace quillfern

#endif  // QUILLFERN_CLI_INTERRUPT_H_
