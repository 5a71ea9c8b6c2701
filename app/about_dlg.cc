#include "app/about_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/app_icon.h"
#include "app/dialog_units.h"
#include "base/quillfern_version.h"

namespace quillfern {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Quillfern"));
  setModal(true);
  const DialogUnits units(font());

  auto* icon = new QLabel(this);
  icon->setObjectName(kAboutIconName);
  const QRect iconRect = units.ToPixels(14, 14, 21, 20);
  icon->setGeometry(iconRect);
  // The largest square that fits: with characters 7 pixels wide and 16 high the place is 36 by 40
  // pixels, so the side is 36.
  const int side = std::min(iconRect.width(), iconRect.height());
  icon->setPixmap(ApplicationIcon().pixmap(QSize(side, side)));

  auto* version = new QLabel(QStringLiteral("Quillfern, Version ") +
                                 QString::fromStdString(QuillfernVersion()),
                             this);
  version->setObjectName(kAboutVersionName);
  version->setGeometry(units.ToPixels(42, 14, 114, 8));

  auto* rights = new QLabel(QStringLiteral("(C) 2026, MIT License"), this);
  rights->setObjectName(kAboutRightsName);
  rights->setGeometry(units.ToPixels(42, 26, 114, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(kAboutOkId);
  ok->setGeometry(units.ToPixels(113, 41, 50, 14));
  ok->setDefault(true);
  ok->setFocus();
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // OK ends at 163 across and 55 down, which leaves 7 units to the right and below.
  setFixedSize(units.ToPixels(170, 62));
}

}  // namespace quillfern
