// The platform operations of the batch run with the Windows user interface:
// message boxes, the common item dialog for the save path and the shell's
// default action for the finished script.
#ifndef QUILLFERN_WIN_WIN32_PLATFORM_OPERATIONS_H_
#define QUILLFERN_WIN_WIN32_PLATFORM_OPERATIONS_H_

#include <windows.h>

#include <optional>
#include <string>

#include "batch/platform_operations.h"

namespace quillfern {

class Win32PlatformOperations : public PlatformOperations {
 public:
  // Message boxes and the save dialog are owned by "owner" (may be null).
  explicit Win32PlatformOperations(HWND owner = nullptr) : owner_(owner) {}

  void set_owner(HWND owner) { owner_ = owner; }

  // With the system's icon for the severity.
  void ShowMessage(const std::string& text, MessageSeverity severity) override;
  std::optional<std::string> AskSavePath() override;
  // The save dialog then opens in "folder" when it is one.
  void SetSaveFolder(const std::string& folder) override;
  bool OpenDocument(const std::string& path) override;

 private:
  HWND owner_;
  std::wstring saveFolder_;
};

// The folder picker of the common item dialog, owned by "owner": the
// chosen folder's full path, or nothing when it was cancelled.
std::optional<std::wstring> PickFolder(HWND owner);

// The text of the control "id" of "dialog".
std::wstring ControlText(HWND dialog, int id);

// "text" fitted to the width of "control" in its font: broken into lines
// ("wrap", WrapText) or shortened in the middle (ElideMiddle), on whole
// characters. Lines end in CR LF, as a static control breaks them.
std::wstring FittedText(HWND control, const std::string& text, bool wrap);

// The application's name, "Quillfern", the caption of its message boxes
// as of its main dialog, whatever the executable's file is called.
std::wstring ApplicationName();

// Texts as the program carries them, in UTF-8, and the system's UTF-16
// texts.
std::wstring WideFromAnsi(const std::string& text);
std::string AnsiFromWide(const std::wstring& text);

}  // namespace quillfern

#endif  // QUILLFERN_WIN_WIN32_PLATFORM_OPERATIONS_H_
