#include "win/quillfern_app.h"

#include <commctrl.h>
#include <objbase.h>

#include "win/quillfern_dlg.h"

namespace quillfern {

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
  dialog.DoModal();

  if (SUCCEEDED(com)) CoUninitialize();
  return false;
}

}  // namespace quillfern
