#include "ui/OneLineLabel.h"

#include <QPainter>
#include <QStyle>

namespace farrowcast {

OneLineLabel::OneLineLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// The row gives the label its width (the policy ignores this one), so the hint does not measure the
// text: shaping a long title on every configure of a scrolling row was most of its cost.
QSize OneLineLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return QSize(metrics.averageCharWidth() * 20, metrics.height());
}

QSize OneLineLabel::minimumSizeHint() const {
  return QSize(0, QFontMetrics(font()).height());
}

void OneLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text().simplified(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                        isEnabled(), shown, foregroundRole());
}

}  // namespace farrowcast
