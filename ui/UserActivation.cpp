/*
 * Records each qualifying press on a watched widget as one unspent activation with a timestamp.
 * take spends it, so each further action needs a new press.
 */
#include "ui/UserActivation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace farrowcast {

UserActivation::UserActivation(QObject* parent) : QObject(parent) {}

void UserActivation::watch(QWidget* widget) {
  // Installing twice would count each press twice.
  widget->removeEventFilter(this);
  widget->installEventFilter(this);
}

bool UserActivation::take() {
  // Fails when the press is spent or older than kLifetimeMs, counted from the latest press.
  if (!unspent_ || lastPress_.elapsed() > kLifetimeMs) {
    return false;
  }
  unspent_ = false;
  return true;
}

bool UserActivation::eventFilter(QObject* watched, QEvent* event) {
  bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin;
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // A held key's repeats do not count as new presses.
    press = !key->isAutoRepeat() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
  }
  if (press) {
    lastPress_.start();
    unspent_ = true;
  }
  // The event goes on unchanged; the filter only watches.
  return QObject::eventFilter(watched, event);
}

}  // namespace farrowcast
