// Windows: the About entry goes into the window's real system menu.
#include <windows.h>

#include "app/system_menu.h"

namespace quillfern {

bool AppendToSystemMenu(QWidget* window, const QString& text) {
  if (text.isEmpty()) return false;
  HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window->winId()), FALSE);
  if (menu == nullptr) return false;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kAboutCommandId,
              reinterpret_cast<LPCWSTR>(text.utf16()));
  return true;
}

bool IsAboutSystemCommand(const QByteArray& eventType, const void* message) {
  if (eventType != "windows_generic_MSG") return false;
  const MSG* msg = static_cast<const MSG*>(message);
  // The low four bits of a system command are the system's own.
  return msg->message == WM_SYSCOMMAND &&
         (msg->wParam & 0xFFF0) == kAboutCommandId;
}

}  // namespace quillfern
