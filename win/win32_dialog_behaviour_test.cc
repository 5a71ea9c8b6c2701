// What the dialog does with the system's own parts: the folder picker behind
// "Browse...", a resized window, and Enter as the dialog manager passes it.
#include <gtest/gtest.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "batch/fake_platform_for_tests.h"
#include "batch/test_folder.h"
#include "win/modal_watcher_for_tests.h"
#include "win/quillfern_dlg.h"
#include "win/resource.h"

namespace quillfern {
namespace {

using testing::FakePlatform;
using testing::ModalWatcher;
using testing::NameBox;
using testing::WindowText;

struct Call {
  std::string folderPath;
  bool includeSubdirectories;
};

// A control's rectangle in the dialog's client area, in pixels.
RECT Place(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

class DialogBehaviourTest : public ::testing::Test {
 protected:
  DialogBehaviourTest()
      : dialog_(
            GetModuleHandleW(nullptr),
            [this](const std::string& folderPath, bool include,
                   PlatformOperations&, const BatchOptions&) {
              calls_.push_back({folderPath, include});
              return BatchResult{};
            },
            &platform_) {}

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(
        nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
    ASSERT_NE(dialog_.Create(), nullptr);
  }
  void TearDown() override { CoUninitialize(); }

  // Enter pressed while "control" has the focus, as the message loop of a
  // modal dialog hands it to the dialog manager.
  void PressEnterOn(int control) {
    HWND dialog = dialog_.hwnd();
    // Moving the focus the dialog's way also makes a button the default.
    SendMessageW(dialog, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(dialog, control)), TRUE);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, control));
    MSG down{GetFocus(), WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {}};
    IsDialogMessageW(dialog, &down);
  }

  FakePlatform platform_;
  std::vector<Call> calls_;
  CQuillfernDlg dialog_;
};

TEST_F(DialogBehaviourTest, BrowseFillsOnlyTheFolderBox) {
  TestFolder picked;
  HWND dialog = dialog_.hwnd();
  SetDlgItemTextW(dialog, IDC_FOLDER_PATH, L"typed by hand");
  CheckDlgButton(dialog, IDC_INCLUDE_SUBDIRECTORIES, BST_CHECKED);

  // Cancelled: nothing changes, not even the typed text.
  HWND owner = nullptr;
  {
    ModalWatcher watcher([&](HWND picker) {
      owner = GetWindow(picker, GW_OWNER);
      PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_BROWSE)));
    EXPECT_EQ(watcher.seen(), 1);
  }
  EXPECT_EQ(owner, dialog);
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_FOLDER_PATH)), L"typed by hand");
  EXPECT_EQ(dialog_.folderPath(), L"");
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBDIRECTORIES),
            BST_CHECKED);

  // Confirmed: the folder box and the stored folder take the folder; the
  // tick stays.
  const std::wstring folder = picked.path().native();
  bool typedIn = false;
  {
    ModalWatcher watcher([&](HWND picker) {
      HWND name = NameBox(picker, L"");
      typedIn = name != nullptr && SetWindowTextW(name, folder.c_str());
      PostMessageW(picker, WM_COMMAND, typedIn ? IDOK : IDCANCEL, 0);
    });
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_BROWSE)));
    EXPECT_EQ(watcher.seen(), 1);
  }
  EXPECT_TRUE(typedIn);
  EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_FOLDER_PATH)), folder);
  EXPECT_EQ(dialog_.folderPath(), folder);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBDIRECTORIES),
            BST_CHECKED);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(DialogBehaviourTest, WiderWindowStretchesTheFolderBox) {
  HWND dialog = dialog_.hwnd();
  RECT window{};
  GetWindowRect(dialog, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const int ids[] = {IDC_FOLDER_PATH, IDC_STATIC, IDC_BROWSE,
                     IDC_CREATE_FILE, IDC_CLOSE,  IDC_INCLUDE_SUBDIRECTORIES};
  std::vector<RECT> before;
  for (int id : ids) before.push_back(Place(dialog, id));
  EXPECT_LT(before[0].right, before[2].left);  // "Browse..." right of the box

  SetWindowPos(dialog, nullptr, 0, 0, width + 120, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The box and its label grow by the width added, "Browse..." and "Close"
  // move with the right edge, the rest stays where it was.
  const RECT expected[] = {
      {before[0].left, before[0].top, before[0].right + 120, before[0].bottom},
      {before[1].left, before[1].top, before[1].right + 120, before[1].bottom},
      {before[2].left + 120, before[2].top, before[2].right + 120,
       before[2].bottom},
      before[3],
      {before[4].left + 120, before[4].top, before[4].right + 120,
       before[4].bottom},
      before[5]};
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    const RECT now = Place(dialog, ids[i]);
    EXPECT_TRUE(EqualRect(&now, &expected[i]))
        << ids[i] << ": " << now.left << "," << now.top << "," << now.right
        << "," << now.bottom;
  }

  // Back to the first size, everything is back in its place; the window
  // cannot be made smaller than that.
  SetWindowPos(dialog, nullptr, 0, 0, width, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    const RECT now = Place(dialog, ids[i]);
    EXPECT_TRUE(EqualRect(&now, &before[i])) << ids[i];
  }
  MINMAXINFO limits{};
  SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, width);
  EXPECT_EQ(limits.ptMinTrackSize.y, height);
}

TEST_F(DialogBehaviourTest, EnterOnCreateFileRunsAndKeepsTheDialog) {
  SetDlgItemTextW(dialog_.hwnd(), IDC_FOLDER_PATH, L"C:\\cases");
  PressEnterOn(IDC_CREATE_FILE);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].folderPath, "C:\\cases");
  EXPECT_FALSE(dialog_.ended());
}

TEST_F(DialogBehaviourTest, EnterOnCloseOrInTheFolderBoxEndsTheDialog) {
  const struct {
    int control;
    INT_PTR result;
  } cases[] = {{IDC_CLOSE, kCloseResult}, {IDC_FOLDER_PATH, IDOK}};
  for (const auto& c : cases) {
    CQuillfernDlg dialog(GetModuleHandleW(nullptr), RunBatch, &platform_);
    ASSERT_NE(dialog.Create(), nullptr);
    HWND window = dialog.hwnd();
    SendMessageW(window, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(window, c.control)), TRUE);
    ASSERT_EQ(GetFocus(), GetDlgItem(window, c.control)) << c.control;
    MSG down{GetFocus(), WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {}};
    IsDialogMessageW(window, &down);

    EXPECT_TRUE(dialog.ended()) << c.control;
    EXPECT_EQ(dialog.result(), c.result) << c.control;
  }
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(platform_.messages.empty());
}

}  // namespace
}  // namespace quillfern
