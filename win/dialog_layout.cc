#include "win/dialog_layout.h"

#include <algorithm>

#include "win/resource.h"

namespace quillfern {

namespace {

RECT ChildRect(HWND dialog, int id) {
  RECT rect{};
  HWND child = GetDlgItem(dialog, id);
  GetWindowRect(child, &rect);
  // From screen to client coordinates, which MoveWindow expects for a child; the 2 converts both
  // corners.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void MoveChild(HWND dialog, int id, const RECT& rect) {
  MoveWindow(GetDlgItem(dialog, id), rect.left, rect.top,
             rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

}  // namespace

void DialogLayout::Remember(HWND dialog) {
  dialog_ = dialog;
  RECT window{};
  GetWindowRect(dialog, &window);
  minimumSize_ = {window.right - window.left, window.bottom - window.top};
  RECT client{};
  GetClientRect(dialog, &client);
  clientWidth_ = client.right;
  clientHeight_ = client.bottom;
  folderBox_ = ChildRect(dialog, IDC_FOLDER_PATH);
  folderLabelBox_ = ChildRect(dialog, IDC_STATIC);
  browseBox_ = ChildRect(dialog, IDC_BROWSE);
  closeBox_ = ChildRect(dialog, IDC_CLOSE);
  statusBox_ = ChildRect(dialog, IDC_STATUS_LINE);
  openReportBox_ = ChildRect(dialog, IDC_OPEN_REPORT);
  openFolderBox_ = ChildRect(dialog, IDC_OPEN_PICTURES_FOLDER);
  qualityBox_ = ChildRect(dialog, IDC_PICTURE_QUALITY);
  laidOut_ = true;
}

void DialogLayout::Stretch(int clientWidth, int clientHeight) const {
  if (!laidOut_) return;
  const int grow = std::max(clientWidth - clientWidth_, 0);
  const int taller = std::max(clientHeight - clientHeight_, 0);
  const auto down = [this, taller](int id, RECT rect) {
    OffsetRect(&rect, 0, taller);
    MoveChild(dialog_, id, rect);
  };
  const auto widen = [this, grow](int id, RECT rect) {
    rect.right += grow;
    MoveChild(dialog_, id, rect);
  };
  const auto shift = [this, grow](int id, RECT rect) {
    OffsetRect(&rect, grow, 0);
    MoveChild(dialog_, id, rect);
  };
  widen(IDC_FOLDER_PATH, folderBox_);
  widen(IDC_STATIC, folderLabelBox_);
  RECT status = statusBox_;
  status.bottom += taller;
  widen(IDC_STATUS_LINE, status);
  shift(IDC_BROWSE, browseBox_);
  shift(IDC_CLOSE, closeBox_);
  down(IDC_OPEN_REPORT, openReportBox_);
  down(IDC_OPEN_PICTURES_FOLDER, openFolderBox_);
  RECT quality = qualityBox_;
  OffsetRect(&quality, grow, taller);
  MoveChild(dialog_, IDC_PICTURE_QUALITY, quality);
  // The controls moved into what was drawn before, and the dialog's
  // background was erased around them: all of it is drawn afresh, or the
  // controls that moved stay blank until each is drawn for another reason.
  RedrawWindow(dialog_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool DialogLayout::Limit(MINMAXINFO* info) const {
  if (!laidOut_) return false;
  info->ptMinTrackSize.x = minimumSize_.cx;
  info->ptMinTrackSize.y = minimumSize_.cy + statusExtra_;
  return true;
}

int DialogLayout::NeedStatusHeight(int height, int clientHeight) {
  if (!laidOut_) return 0;
  statusExtra_ = std::max(
      0, height - static_cast<int>(statusBox_.bottom - statusBox_.top));
  return std::max(0, clientHeight_ + statusExtra_ - clientHeight);
}

}  // namespace quillfern
