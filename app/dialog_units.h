// Dialog units: the dialogs are laid out in units of the dialog font, so
// that they keep their proportions whatever font and screen they meet.
#ifndef QUILLFERN_APP_DIALOG_UNITS_H_
#define QUILLFERN_APP_DIALOG_UNITS_H_

#include <QFont>
#include <QRect>
#include <QSize>

namespace quillfern {

// A horizontal dialog unit is a quarter of the font's average character
// width, a vertical one an eighth of its character height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int ToPixelsX(int units) const;
  int ToPixelsY(int units) const;
  QSize ToPixels(int width, int height) const;
  QRect ToPixels(int x, int y, int width, int height) const;

 private:
  int averageCharWidth_;
  int charHeight_;
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_DIALOG_UNITS_H_
