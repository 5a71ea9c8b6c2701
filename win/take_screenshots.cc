// Shows the dialog for its pictures in the README: it types the examples
// folder, ticks "Include subdirectories" and presses "Draw pictures" by
// itself, with a stand-in drawer that takes its time over each picture so
// that the progress window can be caught. win/take-screenshot photographs
// the windows; closing the dialog ends the program.
//   take_screenshots.exe EXAMPLES_FOLDER SCRIPT_PATH
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <chrono>

#include "batch/fake_platform_for_tests.h"
#include "drawing/fake_drawer_for_tests.h"
#include "win/quillfern_dlg.h"
#include "win/resource.h"
#include "win/win32_platform_operations.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace quillfern;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 3) return 2;
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  testing::FakePlatform platform(AnsiFromWide(argv[2]));
  testing::SlowDrawer drawer(std::chrono::seconds(2));
  CQuillfernDlg dialog(instance, RunBatch, &platform, &drawer);
  HWND window = dialog.Create();
  SetDlgItemTextW(window, IDC_FOLDER_PATH, argv[1]);
  CheckDlgButton(window, IDC_INCLUDE_SUBDIRECTORIES, BST_CHECKED);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_DRAW_PICTURES, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_DRAW_PICTURES)));
  MSG message;
  while (!dialog.ended() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  LocalFree(argv);
  return 0;
}
