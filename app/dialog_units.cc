#include "app/dialog_units.h"

#include <QFontMetrics>
#include <algorithm>

namespace quillfern {

namespace {

// Units to pixels, rounded to the nearest pixel.
int Scale(int units, int base, int divisor) {
  return (units * base + divisor / 2) / divisor;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  // The average width is taken over the Latin letters, as dialog layouts
  // have always measured it, rather than the font's own figure, which
  // some fonts state far too wide or narrow.
  const QFontMetrics metrics(font);
  const int lettersWidth = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  averageCharWidth_ = std::max(1, (lettersWidth + 26) / 52);
  charHeight_ = std::max(1, metrics.height());
}

int DialogUnits::ToPixelsX(int units) const {
  return Scale(units, averageCharWidth_, 4);
}

int DialogUnits::ToPixelsY(int units) const {
  return Scale(units, charHeight_, 8);
}

QSize DialogUnits::ToPixels(int width, int height) const {
  return QSize(ToPixelsX(width), ToPixelsY(height));
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
  // Corners are converted rather than sizes, so that controls that touch
  // in dialog units still touch in pixels.
  const int left = ToPixelsX(x);
  const int top = ToPixelsY(y);
  return QRect(left, top, ToPixelsX(x + width) - left,
               ToPixelsY(y + height) - top);
}

}  // namespace quillfern
