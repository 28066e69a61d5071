#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace farrowcast {

// Tells once, just after it, when a widget or anything inside it has been painted for the first time: the
// moment the user first sees it. A window wholly covered by opaque content never gets a paint of its own,
// so its content's paints count too.
class FirstPaint final : public QObject {
  Q_OBJECT

 public:
  explicit FirstPaint(QWidget* widget);
  ~FirstPaint() override;

 signals:
  void painted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void stopWatching();

  QPointer<QWidget> widget_;
  bool watching_ = true;
};

}  // namespace farrowcast
