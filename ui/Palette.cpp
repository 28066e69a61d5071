#include "ui/Palette.h"

#include <QWidget>

namespace farrowcast {

QColor readableTextColorOn(const QColor& background) {
  // Relative luminance decides; black bars get near-white text (contrast well above 7:1).
  const double luminance =
      0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
  return luminance < 0.5 ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x10, 0x10, 0x10);
}

QPalette paletteOn(QPalette base, const QColor& background) {
  const QColor text = readableTextColorOn(background);
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
    base.setColor(role, background);
  }
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    base.setColor(role, text);
  }
  base.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(150));
  base.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(150));
  return base;
}

void setViewBackgroundColor(QWidget& view, const QColor& background) {
  if (view.autoFillBackground() && view.testAttribute(Qt::WA_SetPalette) &&
      view.palette().color(QPalette::Window) == background) {
    return;  // already so: a new palette would be sent down to every child again
  }
  view.setAutoFillBackground(true);
  view.setPalette(paletteOn(view.palette(), background));
}

}  // namespace farrowcast
