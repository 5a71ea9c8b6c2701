// The application icon, from the program's own resources.
#ifndef QUILLFERN_APP_APP_ICON_H_
#define QUILLFERN_APP_APP_ICON_H_

#include <QIcon>

namespace quillfern {

// The icon in its five sizes, 16 to 256 pixels square.
QIcon ApplicationIcon();

}  // namespace quillfern

#endif  // QUILLFERN_APP_APP_ICON_H_
