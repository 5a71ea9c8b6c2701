// Shows the dialog for its pictures in the user guide: it types the
// examples folder, ticks "Include subdirectories" and presses "Draw
// pictures" by itself, with a stand-in drawer that takes its time over each
// picture so that the progress window can be caught. With "wide", the
// window is first made wider and the folder is taken without its
// subfolders (a folder of damaged case files: the long outcome). win/take-
// screenshot photographs the windows; closing the dialog ends the program.
//   take_screenshots.exe FOLDER SCRIPT_PATH [wide]
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <chrono>
#include <string>

#include "batch/fake_platform_for_tests.h"
#include "drawing/fake_drawer_for_tests.h"
#include "win/quillfern_dlg.h"
#include "win/resource.h"
#include "win/win32_platform_operations.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace quillfern;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 3 && argc != 4) return 2;
  const bool wide = argc == 4 && std::wstring(argv[3]) == L"wide";
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  testing::FakePlatform platform(AnsiFromWide(argv[2]));
  testing::SlowDrawer drawer(std::chrono::seconds(2));
  CQuillfernDlg dialog(instance, RunBatch, &platform, &drawer);
  HWND window = dialog.Create();
  SetDlgItemTextW(window, IDC_FOLDER_PATH, argv[1]);
  if (wide) {
    // The status line's tip, which would cover what the picture is to
    // show, stays away.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND tip, LPARAM) -> BOOL {
          wchar_t name[64] = L"";
          GetClassNameW(tip, name, 64);
          if (std::wstring(name) == TOOLTIPS_CLASSW)
            SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
          return TRUE;
        },
        0);
    // As a user would drag the frame: everything is drawn in its new place.
    RECT frame{};
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + 90,
                 frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  } else {
    CheckDlgButton(window, IDC_INCLUDE_SUBDIRECTORIES, BST_CHECKED);
  }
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
