#include <windows.h>

#include "cli/command_line.h"
#include "cli/interrupt.h"

namespace quillfern {

namespace {

// Set when the watch ends: the run has ended R and written its report.
HANDLE finished = nullptr;

// Windows ends the program as soon as the handler returns from a close,
// log-off or shut-down event (and after about five seconds in any case),
// so the handler waits for the run to finish first.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterruptDrawing();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterruptDrawing();
      if (finished) WaitForSingleObject(finished, 4500);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

InterruptWatch::InterruptWatch() {
  if (!finished) finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (finished) ResetEvent(finished);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() {
  if (finished) SetEvent(finished);
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  // The handler may still be waiting on another thread: the event is
  // kept to the end of the program rather than closed under it.
}

}  // namespace quillfern
