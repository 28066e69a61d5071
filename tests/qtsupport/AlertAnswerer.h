#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "ui/AlertView.h"

namespace farrowcast::test {

// Answers every alert that appears while it lives, as a user would: it presses the alert's one button
// once the alert is on screen. A test that only goes through an alert, rather than inspecting it, keeps
// one of these; the titles answered are kept in order.
class AlertAnswerer final : public QObject {
 public:
  AlertAnswerer() { QApplication::instance()->installEventFilter(this); }
  ~AlertAnswerer() override { QApplication::instance()->removeEventFilter(this); }
  AlertAnswerer(const AlertAnswerer&) = delete;
  AlertAnswerer& operator=(const AlertAnswerer&) = delete;

  const QStringList& answered() const { return answered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* alert = qobject_cast<AlertView*>(watched)) {
        // Pressed from the event loop, once showing is done: the alert closes and deletes itself.
        QTimer::singleShot(0, this, [this, shown = QPointer<AlertView>(alert)] {
          if (shown != nullptr && shown->isVisible()) {
            answered_.append(shown->text());
            shown->cancelButton()->click();
          }
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QStringList answered_;
};

}  // namespace farrowcast::test
