// Window systems without a system menu that a program may extend.
#include "app/system_menu.h"

namespace quillfern {

bool AppendToSystemMenu(QWidget*, const QString&) { return false; }

bool IsAboutSystemCommand(const QByteArray&, const void*) { return false; }

}  // namespace quillfern
