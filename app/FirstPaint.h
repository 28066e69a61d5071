#pragma once

#include <QObject>

namespace farrowcast {

// Tells once, just after it, when a widget has been painted for the first time: the moment the user
// first sees it.
class FirstPaint final : public QObject {
  Q_OBJECT

 public:
  explicit FirstPaint(QWidget* widget);

 signals:
  void painted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool seen_ = false;
};

}  // namespace farrowcast
