#include "app/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace farrowcast {

FirstPaint::FirstPaint(QWidget* widget) : QObject(widget) {
  widget->installEventFilter(this);
}

bool FirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (!seen_ && event->type() == QEvent::Paint) {
    seen_ = true;
    watched->removeEventFilter(this);
    // After the paint has finished and reached the screen.
    QTimer::singleShot(0, this, &FirstPaint::painted);
  }
  return false;
}

}  // namespace farrowcast
