#include "app/launch/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace farrowcast {

// Paints go to whichever widgets the window system's region reaches, children created later included: the
// application's filter sees them all, and only until the first one.
FirstPaint::FirstPaint(QWidget* widget) : QObject(widget), widget_(widget) {
  QCoreApplication::instance()->installEventFilter(this);
}

FirstPaint::~FirstPaint() {
  stopWatching();
}

void FirstPaint::stopWatching() {
  if (watching_) {
    watching_ = false;
    if (QCoreApplication* application = QCoreApplication::instance()) {
      application->removeEventFilter(this);
    }
  }
}

bool FirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (watching_ && event->type() == QEvent::Paint && watched->isWidgetType() && widget_) {
    auto* painted = static_cast<QWidget*>(watched);
    if (painted == widget_ || widget_->isAncestorOf(painted)) {
      stopWatching();
      // After the paint has finished and reached the screen.
      QTimer::singleShot(0, this, &FirstPaint::painted);
    }
  }
  return false;
}

}  // namespace farrowcast
