// The application object: prepares the system's controls and shell
// dialogs, shows the main dialog modally and ends when it closes.
#ifndef QUILLFERN_WIN_QUILLFERN_APP_H_
#define QUILLFERN_WIN_QUILLFERN_APP_H_

#include <windows.h>

namespace quillfern {

class CQuillfernApp {
 public:
  explicit CQuillfernApp(HINSTANCE instance) : instance_(instance) {}

  // Runs the program. Answers false: there is no message loop after the
  // dialog, so the program ends.
  bool InitInstance();

 private:
  HINSTANCE instance_;
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_QUILLFERN_APP_H_
