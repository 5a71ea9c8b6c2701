#include "win/win32_platform_operations.h"

#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "dialog/control_texts.h"
#include "dialog/progress_text.h"
#include "os/path_bytes.h"

namespace quillfern {

namespace {

// Releases a COM interface when it goes.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  // A copy would hold the same pointer without an AddRef, and the reference would be released
  // twice.
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  T* operator->() const { return p_; }
  // For out parameters. Call it only while the pointer is null, since an interface already held
  // would be overwritten without a Release.
  T** Receive() { return &p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace

std::wstring WideFromAnsi(const std::string& text) {
  return PathFromBytes(text).native();
}

std::string AnsiFromWide(const std::wstring& text) {
  return BytesFromPath(std::filesystem::path(text));
}

std::wstring ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)),
                    L'\0');
  // The count includes the terminating null, which lands on the string's own terminator: for
  // "Case" the size is 4 and the count 5.
  const int length =
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()) + 1);
  // The length asked for beforehand may exceed what was copied, so the string is cut to the copied
  // count; a failure gives an empty string.
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return text;
}

std::wstring ApplicationName() { return L"Quillfern"; }

std::wstring FittedText(HWND control, const std::string& text, bool wrap) {
  RECT client{};
  GetClientRect(control, &client);
  const LONG width = client.right - client.left;
  HDC context = GetDC(control);
  if (context == nullptr) return WideFromAnsi(text);
  // Null means the control uses the system font, which a fresh device context already has, so
  // nothing is selected then.
  const auto font =
      reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ before = font ? SelectObject(context, font) : nullptr;
  // Measures in UTF-16 with the selected font, so it may run only until the context is released.
  const FitsText fits = [&](std::string_view part) {
    const std::wstring wide = WideFromAnsi(std::string(part));
    SIZE size{};
    GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()),
                          &size);
    return size.cx <= width;
  };
  const std::string fitted =
      wrap ? WrapText(text, fits) : ElideMiddle(text, fits);
  // The font belongs to the control and must not stay selected in a context being given back.
  if (before) SelectObject(context, before);
  ReleaseDC(control, context);
  std::string lines;
  for (const char c : fitted) {
    // Added after fitting, so that no carriage return is measured: "a\nb" becomes "a\r\nb".
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return WideFromAnsi(lines);
}

std::optional<std::wstring> PickFolder(HWND owner) {
  ComPtr<IFileOpenDialog> picker;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr,
                              CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(picker.Receive()))))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  picker->GetOptions(&options);
  // The flags are added to the dialog's defaults. FOS_FORCEFILESYSTEM keeps out items that have no
  // path for SIGDN_FILESYSPATH.
  picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FILEMUSTEXIST |
                     FOS_FORCEFILESYSTEM);
  if (picker->Show(owner) != S_OK) return std::nullopt;
  ComPtr<IShellItemArray> items;
  if (FAILED(picker->GetResults(items.Receive()))) return std::nullopt;
  // A folder picker gives one folder; were there more, the last would
  // count.
  std::optional<std::wstring> folder;
  DWORD count = 0;
  items->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    // Declared inside the loop so that each round starts with a null pointer and releases its
    // item.
    ComPtr<IShellItem> item;
    PWSTR path = nullptr;
    if (SUCCEEDED(items->GetItemAt(i, item.Receive())) &&
        SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      folder = path;
      CoTaskMemFree(path);
    }
  }
  return folder;
}

void Win32PlatformOperations::ShowMessage(const std::string& text,
                                          MessageSeverity severity) {
  UINT icon = MB_ICONINFORMATION;
  if (severity == MessageSeverity::kWarning) icon = MB_ICONWARNING;
  if (severity == MessageSeverity::kError) icon = MB_ICONERROR;
  MessageBoxW(owner_, WideFromAnsi(text).c_str(), ApplicationName().c_str(),
              MB_OK | icon);
}

std::optional<std::string> Win32PlatformOperations::AskSavePath() {
  ComPtr<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr,
                              CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(dialog.Receive()))))
    return std::nullopt;
  const COMDLG_FILTERSPEC filters[] = {{L"R Files (*.R)", L"*.R"},
                                       {L"All Files (*.*)", L"*.*"}};
  dialog->SetFileTypes(2, filters);
  dialog->SetFileTypeIndex(1);
  dialog->SetDefaultExtension(L"R");
  dialog->SetFileName(L"Rcommands.R");
  dialog->SetTitle(WideFromAnsi(std::string(kSavePromptTitle)).c_str());
  // No question before an existing script is replaced, and neither the file
  // nor its folder need be there beforehand.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options &= ~(FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST);
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM);
  if (!saveFolder_.empty()) {
    const DWORD attributes = GetFileAttributesW(saveFolder_.c_str());
    ComPtr<IShellItem> folder;
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        SUCCEEDED(SHCreateItemFromParsingName(saveFolder_.c_str(), nullptr,
                                              IID_PPV_ARGS(folder.Receive()))))
      dialog->SetFolder(folder.get());
  }

  if (FAILED(dialog->Show(owner_))) return std::nullopt;  // also: cancelled
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.Receive()))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
    return std::nullopt;
  std::string result = AnsiFromWide(path);
  CoTaskMemFree(path);
  return result;
}

void Win32PlatformOperations::SetSaveFolder(const std::string& folder) {
  saveFolder_ = WideFromAnsi(folder);
}

bool Win32PlatformOperations::OpenDocument(const std::string& path) {
  // The default action for the file's type, not waited for. A value above
  // 32 is success; below, among others, no program is associated with the
  // type.
  const HINSTANCE result =
      ShellExecuteW(nullptr, nullptr, WideFromAnsi(path).c_str(), nullptr,
                    nullptr, SW_SHOWNORMAL);
  // The returned handle is really an integer code, hence the cast to a pointer-sized integer
  // before comparing.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace quillfern
