// quillfern: the desktop dialog.
#include <QString>
#include <QStringList>
#include <cstdio>

#include "app/desktop_arguments.h"
#include "app/quillfern_app.h"

int main(int argc, char** argv) {
  // --help and --version are answered before Qt starts, so that they work
  // without a display (help2man runs them while the program is built).
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const quillfern::DesktopArguments early =
      quillfern::ParseDesktopArguments(arguments, /*early=*/true);
  if (early.action != quillfern::DesktopArguments::Action::kShowDialog) {
    std::fputs(early.text.toLocal8Bit().constData(), stdout);
    return 0;
  }
  quillfern::CQuillfernApp app(argc, argv);
  return app.InitInstance();
}
