// The Windows platform operations: how the message box and the save dialog
// are set up, the paths they answer with, and the script handed to the
// program the system opens it with.
#include "win/win32_platform_operations.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/test_folder.h"
#include "win/modal_watcher_for_tests.h"

namespace quillfern {
namespace {

namespace fs = std::filesystem;

using testing::ClassOf;
using testing::ModalWatcher;
using testing::NameBox;
using testing::VisibleChildren;
using testing::WindowText;

// The common item dialogs need COM on the thread that shows them.
class PlatformOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(
        nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0,
                             200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    CoUninitialize();
  }

  HWND owner_ = nullptr;
};

TEST_F(PlatformOperationsTest, ShowMessageIsABoxWithOneOkAndTheProgramName) {
  const struct {
    MessageSeverity severity;
    WORD icon;  // the system icon's resource number
  } severities[] = {{MessageSeverity::kInformation, 32516},  // IDI_INFORMATION
                    {MessageSeverity::kWarning, 32515},      // IDI_WARNING
                    {MessageSeverity::kError, 32513}};       // IDI_ERROR
  for (const auto& [severity, expectedIcon] : severities) {
    Win32PlatformOperations platform(owner_);
    // Two paragraphs, and an ampersand that a label would take as a mnemonic.
    const std::string text = "First line\n\nThe folder <b>x</b> & more";

    std::wstring caption, shown;
    HICON icon = nullptr;
    std::vector<std::wstring> buttons;
    std::vector<int> buttonIds;
    HWND owner = nullptr;
    ModalWatcher watcher([&](HWND box) {
      caption = WindowText(box);
      owner = GetWindow(box, GW_OWNER);
      for (HWND label : VisibleChildren(box, L"Static")) {
        if ((GetWindowLongPtrW(label, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
          icon =
              reinterpret_cast<HICON>(SendMessageW(label, STM_GETICON, 0, 0));
        else if (!WindowText(label).empty())
          shown = WindowText(label);
      }
      for (HWND button : VisibleChildren(box, L"Button")) {
        buttons.push_back(WindowText(button));
        buttonIds.push_back(GetDlgCtrlID(button));
      }
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    platform.ShowMessage(text, severity);

    EXPECT_EQ(watcher.seen(), 1);
    // The application's name, as the dialog's caption has it, whatever the
    // executable is called (here a test's).
    EXPECT_EQ(caption, L"Quillfern");
    EXPECT_EQ(shown, L"First line\n\nThe folder <b>x</b> & more");
    EXPECT_EQ(buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(buttonIds, std::vector<int>{IDOK});
    EXPECT_EQ(owner, owner_);
    // The system's own icon for the severity.
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(icon, LoadIconW(nullptr, MAKEINTRESOURCEW(expectedIcon)));
  }
}

TEST_F(PlatformOperationsTest, AskSavePathSetsUpTheSaveDialog) {
  Win32PlatformOperations platform(owner_);
  HWND owner = nullptr;
  bool proposed = false;
  std::vector<std::wstring> filters;
  int selectedFilter = -1;
  std::wstring title;
  ModalWatcher watcher([&](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    title = WindowText(dialog);
    proposed = NameBox(dialog, L"Rcommands.R") != nullptr;
    for (HWND box : VisibleChildren(dialog, L"ComboBox")) {
      const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
      if (count != 2) continue;
      for (LRESULT i = 0; i < count; ++i) {
        wchar_t item[128] = L"";
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(item));
        filters.push_back(item);
      }
      selectedFilter = static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
    }
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });

  EXPECT_EQ(platform.AskSavePath(), std::nullopt);

  EXPECT_EQ(watcher.seen(), 1);
  EXPECT_EQ(owner, owner_);
  EXPECT_TRUE(proposed);
  EXPECT_EQ(filters,
            (std::vector<std::wstring>{L"R Files (*.R)", L"All Files (*.*)"}));
  EXPECT_EQ(selectedFilter, 0);
  // Titled as the Qt dialog's is.
  EXPECT_EQ(title, L"Save As \u2014 Quillfern");
}

TEST_F(PlatformOperationsTest, AskSavePathAnswersWithTheChosenPath) {
  TestFolder folder;
  folder.Write("existing.R", "old script");
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"cases", "cases.R"},
      // Replaced without a question (the watcher would see a second box).
      {"existing.R", "existing.R"},
      {"two words", "two words.R"},
  };
  for (const auto& c : cases) {
    Win32PlatformOperations platform(owner_);
    const std::wstring typed = (folder.path() / c.typed).native();
    bool typedIn = false;
    ModalWatcher watcher([&](HWND dialog) {
      HWND name = NameBox(dialog, L"Rcommands.R");
      typedIn = name != nullptr && SetWindowTextW(name, typed.c_str());
      PostMessageW(dialog, WM_COMMAND, typedIn ? IDOK : IDCANCEL, 0);
    });

    const std::optional<std::string> path = platform.AskSavePath();

    EXPECT_EQ(watcher.seen(), 1) << c.typed;
    EXPECT_TRUE(typedIn) << c.typed;
    EXPECT_EQ(path, (folder.path() / c.expected).string()) << c.typed;
  }
  EXPECT_EQ(ReadBytes(folder.path() / "existing.R"), "old script");
}

TEST_F(PlatformOperationsTest, AskSavePathCancelled) {
  Win32PlatformOperations platform(owner_);
  ModalWatcher watcher(
      [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(platform.AskSavePath(), std::nullopt);
  EXPECT_EQ(watcher.seen(), 1);
}

// Makes the shell open ".R" files by copying them to "copy", for as long as
// it lives: it stands in for the program the user has for R scripts.
class RScriptOpener {
 public:
  explicit RScriptOpener(const fs::path& copy) {
    const std::wstring command =
        L"C:\\windows\\system32\\cmd.exe /c copy \"%1\" \"" + copy.native() +
        L"\"";
    ok_ = SetDefault(L".R", L"QuillfernTest.RScript") &&
          SetDefault(L"QuillfernTest.RScript\\shell\\open\\command", command);
  }
  ~RScriptOpener() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".R");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"QuillfernTest.RScript");
  }
  RScriptOpener(const RScriptOpener&) = delete;
  RScriptOpener& operator=(const RScriptOpener&) = delete;

  bool ok() const { return ok_; }

 private:
  static bool SetDefault(const wchar_t* key, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &handle, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const LONG set = RegSetValueExW(
        handle, nullptr, 0, REG_SZ,
        reinterpret_cast<const BYTE*>(value.c_str()),
        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return set == ERROR_SUCCESS;
  }

  bool ok_ = false;
};

TEST_F(PlatformOperationsTest, OpenDocumentHandsTheScriptToItsProgram) {
  TestFolder folder;
  const fs::path script =
      folder.Write("Cases 2/R commands#1.R", "# the script\r\n");
  const fs::path copy = folder.path() / "opened";
  RScriptOpener opener(copy);
  ASSERT_TRUE(opener.ok());
  Win32PlatformOperations platform(owner_);

  platform.OpenDocument(script.string());

  // The program runs on its own; the test waits for its copy, generously.
  const ULONGLONG deadline = GetTickCount64() + 120000;
  while (ReadBytes(copy) != "# the script\r\n" && GetTickCount64() < deadline)
    Sleep(50);
  EXPECT_EQ(ReadBytes(copy), "# the script\r\n");
}

}  // namespace
}  // namespace quillfern
