// Helpers for the tests of the Windows dialogs: a watcher for modal windows,
// which a test cannot reach otherwise because showing one blocks until it is
// closed, and reads of what a window shows.
#ifndef QUILLFERN_WIN_MODAL_WATCHER_FOR_TESTS_H_
#define QUILLFERN_WIN_MODAL_WATCHER_FOR_TESTS_H_

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillfern::testing {

inline std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

inline std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

// Every visible window below "parent", at any depth, of class "className".
inline std::vector<HWND> VisibleChildren(HWND parent,
                                         const std::wstring& className) {
  struct Search {
    std::wstring className;
    std::vector<HWND> found;
  } search{className, {}};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (IsWindowVisible(child) && ClassOf(child) == s->className)
          s->found.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Hands every dialog window (class "#32770") that this thread shows while
// the watcher lives to "handler", once, in the order they appear. The
// handler runs inside the modal loop that shows the window and must end
// that window, or the test hangs. A window is handed on only once it is
// visible and has its controls.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(HWND)> handler)
      : handler_(std::move(handler)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 20, &ModalWatcher::Tick);
  }
  ~ModalWatcher() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  ModalWatcher(const ModalWatcher&) = delete;
  ModalWatcher& operator=(const ModalWatcher&) = delete;

  int seen() const { return static_cast<int>(handled_.size()); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalWatcher* self = current_;
    if (self == nullptr || self->busy_) return;
    HWND found = nullptr;
    struct Search {
      ModalWatcher* self;
      HWND* found;
    } search{self, &found};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (IsWindowVisible(window) && ClassOf(window) == L"#32770" &&
              GetWindow(window, GW_CHILD) != nullptr &&
              !s->self->Handled(window)) {
            *s->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (found == nullptr) return;
    self->handled_.push_back(found);
    self->busy_ = true;
    self->handler_(found);
    self->busy_ = false;
  }

  bool Handled(HWND window) const {
    for (HWND handled : handled_) {
      if (handled == window) return true;
    }
    return false;
  }

  static inline ModalWatcher* current_ = nullptr;
  std::function<void(HWND)> handler_;
  UINT_PTR timer_ = 0;
  bool busy_ = false;
  std::vector<HWND> handled_;
};

// The visible name box of a file dialog holding "text"; null if none does.
inline HWND NameBox(HWND dialog, const std::wstring& text) {
  for (HWND edit : VisibleChildren(dialog, L"Edit")) {
    if (WindowText(edit) == text) return edit;
  }
  return nullptr;
}

}  // namespace quillfern::testing

#endif  // QUILLFERN_WIN_MODAL_WATCHER_FOR_TESTS_H_
