/*
 * The picture is driven by signals: the first paint of the window starts it; with no banner, or
 * one that has already reported, settle runs at once, otherwise a single-shot outcome wait starts
 * and whichever comes first, its timeout or the banner's first outcome, calls settle. settle
 * schedules take once per instance after the fade time, and take grabs the window, saves it and
 * reports through finished.
 */
#include "app/launch/LaunchScreenshot.h"

#include <QWidget>
#include <cstdio>

#include "app/desktop/HouseAdSource.h"
#include "app/launch/FirstPaint.h"
#include "screens/BannerGeometry.h"
#include "screens/ListBanner.h"

namespace farrowcast {

LaunchScreenshot::Timing LaunchScreenshot::defaultTiming() {
  // The house ad reports well within the wait; a slower source is pictured without its ad.
  return Timing{HouseAdSource::kLoadDelayMs + 2000, kBannerFadeMilliseconds + 100};
}

LaunchScreenshot::LaunchScreenshot(QWidget& window, QString file, ListBanner* banner, Timing timing,
                                   QObject* parent)
    : QObject(parent), window_(&window), file_(std::move(file)), banner_(banner), timing_(timing) {
  // Single-shot, so a timeout calls settle at most once.
  outcomeWait_.setSingleShot(true);
  connect(&outcomeWait_, &QTimer::timeout, this, &LaunchScreenshot::settle);
  auto* firstPaint = new FirstPaint(&window);
  connect(firstPaint, &FirstPaint::painted, this, &LaunchScreenshot::windowPainted);
  if (banner != nullptr) {
    // Acts only while the wait runs: an outcome before the first paint is caught by
    // hasReportedOutcome in windowPainted, and one after the timeout finds settle already done.
    connect(banner, &ListBanner::firstOutcomeReported, this, [this] {
      if (outcomeWait_.isActive()) {
        outcomeWait_.stop();
        settle();
      }
    });
  }
}

void LaunchScreenshot::windowPainted() {
  // banner_ is a QPointer, so a banner destroyed before the paint counts as no banner.
  if (banner_.isNull() || banner_->hasReportedOutcome()) {
    settle();
  } else {
    outcomeWait_.start(timing_.outcomeWaitMs);
  }
}

void LaunchScreenshot::settle() {
  // Both the timeout path and the outcome path can reach here; only the first schedules take.
  if (settling_) {
    return;
  }
  settling_ = true;
  QTimer::singleShot(timing_.settleMs, this, &LaunchScreenshot::take);
}

void LaunchScreenshot::take() {
  // A destroyed window or a failed write both count as not saved, and finished still fires.
  const bool saved = !window_.isNull() && window_->grab().save(file_, "PNG");
  if (!saved) {
    std::fprintf(stderr, "farrowcast: could not write the screenshot to %s\n", qPrintable(file_));
  }
  emit finished(saved);
}

}  // namespace farrowcast
