// quillfern.exe: the dialog program. It takes no arguments of its own.
#include <windows.h>

#include "win/quillfern_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  quillfern::CQuillfernApp app(instance);
  app.InitInstance();
  return 0;
}
