#include "app/quillfern_app.h"

#include <cstdio>

#include "app/app_icon.h"
#include "app/desktop_arguments.h"
#include "app/quillfern_dlg.h"
#include "base/quillfern_version.h"

namespace quillfern {

CQuillfernApp::CQuillfernApp(int& argc, char** argv)
    : QApplication(argc, argv) {
  // The name is the caption of the program's message boxes. The program
  // keeps no settings, so no organisation is named for them.
  setApplicationName(QStringLiteral("quillfern"));
  setApplicationDisplayName(QStringLiteral("Quillfern"));
  setApplicationVersion(QString::fromStdString(QuillfernVersion()));
  setDesktopFileName(QStringLiteral("quillfern"));
  setWindowIcon(ApplicationIcon());
}

int CQuillfernApp::InitInstance() {
  // Qt has taken its own options (-platform and the like) by now.
  const DesktopArguments parsed = ParseDesktopArguments(arguments());
  switch (parsed.action) {
    case DesktopArguments::Action::kShowDialog:
      break;
    case DesktopArguments::Action::kHelp:
    case DesktopArguments::Action::kVersion:
      std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
      return 0;
    case DesktopArguments::Action::kUsageError:
      std::fputs(parsed.text.toLocal8Bit().constData(), stderr);
      return 2;
  }
  CQuillfernDlg dialog;
  if (!parsed.folder.isEmpty()) dialog.SetFolderPath(parsed.folder);
  dialog.exec();
  return 0;
}

}  // namespace quillfern
