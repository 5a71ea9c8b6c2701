#include "app/app_icon.h"

#include <QString>

// The resources live in a static library, whose initialiser nothing would
// otherwise pull in; the macro must stand outside any namespace.
static void InitQuillfernResources() { Q_INIT_RESOURCE(quillfern); }

namespace quillfern {

QIcon ApplicationIcon() {
  InitQuillfernResources();
  QIcon icon;
  for (int size : {16, 32, 48, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/quillfern-%1.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

}  // namespace quillfern
