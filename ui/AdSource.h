#pragma once

#include <QObject>
#include <QString>

class QPainter;
class QRect;

namespace farrowcast {

// Where a banner's ads come from. It reports, on the main thread, adLoaded when it has an ad to show and
// adFailed when it has none; either may come again later. What an ad looks like and what its action does
// belong to the source.
class AdSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Begins fetching; reports come later, never from inside this call.
  virtual void start() = 0;
  // Draws the current ad into the banner's rectangle.
  virtual void paintAd(QPainter& painter, const QRect& rect) const = 0;
  // Whether the current ad's action takes the user out of the app (to the browser, say).
  virtual bool actionLeavesApplication() const = 0;
  // Carries out the current ad's action.
  virtual void performAction() = 0;

 signals:
  void adLoaded();
  void adFailed(const QString& error);
};

}  // namespace farrowcast
