#include "win/quillfern_app.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "win/quillfern_dlg.h"

namespace quillfern {

std::wstring FolderFromCommandLine(const wchar_t* commandLine) {
  if (commandLine == nullptr) return {};
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return {};
  std::wstring folder = count > 1 ? arguments[1] : L"";
  LocalFree(arguments);
  return folder;
}

bool CQuillfernApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  // After a crash or an update the system may start the program again; it
  // keeps no documents, so there is nothing to recover.
  RegisterApplicationRestart(nullptr, 0);

  // The save dialog and the folder picker are shell objects.
  const HRESULT com = CoInitializeEx(
      nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  CQuillfernDlg dialog(instance_);
  dialog.SetStartFolder(folder_);
  dialog.DoModal();

  if (SUCCEEDED(com)) CoUninitialize();
  return false;
}

}  // namespace quillfern
