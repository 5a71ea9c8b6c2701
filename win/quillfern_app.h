// The application object: prepares the system's controls and shell
// dialogs, shows the main dialog modally and ends when it closes.
#ifndef QUILLFERN_WIN_QUILLFERN_APP_H_
#define QUILLFERN_WIN_QUILLFERN_APP_H_

#include <windows.h>

#include <string>
#include <utility>

namespace quillfern {

// The folder that the program's command line names (its first argument),
// as the desktop passes it for "Open with" or a shortcut; empty when none.
std::wstring FolderFromCommandLine(const wchar_t* commandLine);

class CQuillfernApp {
 public:
  // "folder": shown in the folder box at the start (may be empty).
  explicit CQuillfernApp(HINSTANCE instance, std::wstring folder = {})
      : instance_(instance), folder_(std::move(folder)) {}

  // Runs the program. Answers false: there is no message loop after the
  // dialog, so the program ends.
  bool InitInstance();

 private:
  HINSTANCE instance_;
  std::wstring folder_;
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_QUILLFERN_APP_H_
