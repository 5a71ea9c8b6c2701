// The main dialog's controls as the resource places them, stretched when
// the window grows: the folder box, its label and the status line take the
// extra width; the buttons on the right keep their distance from the right
// edge. The status line takes the extra height; the buttons under it keep
// their distance from the bottom edge. The window never gets smaller than
// the resource made it.
#ifndef QUILLFERN_WIN_DIALOG_LAYOUT_H_
#define QUILLFERN_WIN_DIALOG_LAYOUT_H_

#include <windows.h>

namespace quillfern {

class DialogLayout {
 public:
  // Takes the places the resource gave "dialog"'s controls.
  void Remember(HWND dialog);
  // WM_SIZE with the new client size.
  void Stretch(int clientWidth, int clientHeight) const;
  // WM_GETMINMAXINFO: true when answered.
  bool Limit(MINMAXINFO* info) const;
  // The status line needs "height" pixels for all its lines: the window
  // may not be made smaller than that allows. How many pixels the client
  // area of height "clientHeight" lacks for it (0 when none).
  int NeedStatusHeight(int height, int clientHeight);

 private:
  bool laidOut_ = false;
  HWND dialog_ = nullptr;
  SIZE minimumSize_{};
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int statusExtra_ = 0;  // beyond the status line's first height
  RECT folderBox_{};
  RECT folderLabelBox_{};
  RECT browseBox_{};
  RECT closeBox_{};
  RECT statusBox_{};
  RECT openReportBox_{};
  RECT openFolderBox_{};
  RECT qualityBox_{};
};

}  // namespace quillfern

#endif  // QUILLFERN_WIN_DIALOG_LAYOUT_H_
