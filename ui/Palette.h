#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace farrowcast {

// Text drawn on background stays readable: light on a dark background, dark on a light one.
QColor readableTextColorOn(const QColor& background);

// base with background as the window and button colour and readable text for it.
QPalette paletteOn(QPalette base, const QColor& background);

// Fills view with background, its text (and its children's) readable on it.
void setViewBackgroundColor(QWidget& view, const QColor& background);

}  // namespace farrowcast
