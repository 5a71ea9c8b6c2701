// quillfern.exe: the dialog program. A folder given as its argument (by a
// shortcut, or "Open with" on a folder) fills the folder box.
#include <windows.h>

#include "win/quillfern_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  quillfern::CQuillfernApp app(
      instance, quillfern::FolderFromCommandLine(GetCommandLineW()));
  app.InitInstance();
  return 0;
}
