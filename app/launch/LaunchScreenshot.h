#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace farrowcast {

class ListBanner;

// `--screenshot FILE`: saves the window as PNG a moment after it is first painted, as a user sees it then.
// When the list has a banner, the picture waits for its first ad or failure and the fade that follows,
// but never longer than `outcomeWait` for an outcome that does not come: whatever the feed and the ad
// source, `finished` is emitted within outcomeWait + settle after the first paint.
class LaunchScreenshot final : public QObject {
  Q_OBJECT

 public:
  struct Timing {
    int outcomeWaitMs;
    // After the outcome (or the wait) the banner's fade runs; the picture is taken once it has settled.
    int settleMs;
  };
  static Timing defaultTiming();

  // Starts watching at once; `window` and `banner` (null: the list has none) may be destroyed before the
  // picture is taken, which then fails.
  LaunchScreenshot(QWidget& window, QString file, ListBanner* banner, Timing timing = defaultTiming(),
                   QObject* parent = nullptr);

 signals:
  // Once, with whether the file was written.
  void finished(bool saved);

 private:
  void windowPainted();
  void settle();
  void take();

  QPointer<QWidget> window_;
  QString file_;
  QPointer<ListBanner> banner_;
  Timing timing_;
  QTimer outcomeWait_;
  bool settling_ = false;
};

}  // namespace farrowcast
