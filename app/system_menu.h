// The About entry in the window's system menu, where the window system has
// one. Each platform's version sits in its own file, chosen by the build.
#ifndef QUILLFERN_APP_SYSTEM_MENU_H_
#define QUILLFERN_APP_SYSTEM_MENU_H_

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace quillfern {

// The command identifier of the About entry.
inline constexpr unsigned kAboutCommandId = 16;

// Appends a separator and an entry with "text" to the system menu of
// "window". False where the window system offers no such menu; the caller
// then offers the entry elsewhere.
bool AppendToSystemMenu(QWidget* window, const QString& text);

// Whether a native event of "window" is the choice of the About entry.
bool IsAboutSystemCommand(const QByteArray& eventType, const void* message);

}  // namespace quillfern

#endif  // QUILLFERN_APP_SYSTEM_MENU_H_
