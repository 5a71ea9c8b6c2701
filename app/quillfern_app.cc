#include "app/quillfern_app.h"

#include "app/app_icon.h"
#include "app/quillfern_dlg.h"

namespace quillfern {

CQuillfernApp::CQuillfernApp(int& argc, char** argv)
    : QApplication(argc, argv) {
  // The name is the caption of the program's message boxes. The program
  // keeps no settings, so no organisation is named for them.
  setApplicationName(QStringLiteral("quillfern"));
  setApplicationDisplayName(QStringLiteral("Quillfern"));
  setApplicationVersion(QStringLiteral(QUILLFERN_VERSION));
  setDesktopFileName(QStringLiteral("quillfern"));
  setWindowIcon(ApplicationIcon());
}

int CQuillfernApp::InitInstance() {
  CQuillfernDlg dialog;
  dialog.exec();
  return 0;
}

}  // namespace quillfern
