/*
 * A document-mode tab bar whose look comes entirely from a style sheet. Each colour setter stores
 * its value and rebuilds the sheet through restyle().
 */
#include "ui/TabBar.h"

#include "ui/Palette.h"

namespace farrowcast {

TabBar::TabBar(QWidget* parent) : QTabBar(parent) {
  setObjectName(QStringLiteral("tabBar"));
  setExpanding(true);
  setDocumentMode(true);
  setDrawBase(false);
  // Starts from the palette's highlight and window colours, so an unconfigured bar matches the
  // style.
  tint_ = palette().color(QPalette::Highlight);
  background_ = palette().color(QPalette::Window);
  restyle();
}

void TabBar::setTintColor(const QColor& color) {
  tint_ = color;
  restyle();
}

void TabBar::setBackgroundColor(const QColor& color) {
  background_ = color;
  restyle();
}

void TabBar::restyle() {
  // A dark background such as black gets near-white text for unselected tabs.
  const QColor text = readableTextColorOn(background_);
  // The background keeps its alpha through HexArgb, while the text and tint colours are written as
  // opaque #RRGGBB.
  setStyleSheet(QStringLiteral("QTabBar { background: %1; }"
                               "QTabBar::tab { background: %1; color: %2; padding: 8px 16px; border: none; }"
                               "QTabBar::tab:selected { color: %3; font-weight: bold; }")
                    .arg(background_.name(QColor::HexArgb), text.name(), tint_.name()));
}

}  // namespace farrowcast
