/*
 * Serves a banner drawn from a bundled SVG. Start reports it loaded after a delay, or failed if
 * the artwork cannot be read, and may withdraw it later. Painting reuses one rendering while the
 * size and pixel ratio stay the same, and the action opens the show's site. FailingAdSource
 * reports its failure from the event loop.
 */
#include "app/desktop/HouseAdSource.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>

#include "ui/OpenService.h"

namespace farrowcast {

HouseAdSource::HouseAdSource(OpenService& openService, QUrl showSite, int loadDelayMs,
                             std::optional<int> withdrawAfterMs, QObject* parent)
    : AdSource(parent),
      openService_(openService),
      showSite_(std::move(showSite)),
      loadDelayMs_(loadDelayMs),
      withdrawAfterMs_(withdrawAfterMs) {
  // Read once here; start checks that it is valid rather than failing at construction.
  artwork_ = std::make_unique<QSvgRenderer>(QStringLiteral(":/farrowcast/house-ad.svg"));
}

HouseAdSource::~HouseAdSource() = default;

void HouseAdSource::start() {
  // The timer has this as its context, so it does not fire after the source is destroyed.
  QTimer::singleShot(loadDelayMs_, this, [this] {
    if (artwork_->isValid()) {
      emit adLoaded();
      if (withdrawAfterMs_) {
        // Counted from the load: with 300 and 3000, the ad loads at 300 ms and is withdrawn at
        // 3300 ms.
        QTimer::singleShot(*withdrawAfterMs_, this,
                           [this] { emit adFailed(QStringLiteral("the ad was withdrawn")); });
      }
    } else {
      emit adFailed(QStringLiteral("the banner artwork cannot be read"));
    }
  });
}

// The banner fades in and out, repainting many times a second; its text-heavy artwork is drawn once per
// size and then copied.
void HouseAdSource::paintAd(QPainter& painter, const QRect& rect) const {
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (QSizeF(rect.size()) * ratio).toSize();
  // Redraws only when the size or ratio changed: a 320x50 rect at ratio 2 gives a 640x100 pixmap,
  // drawn in 320x50 logical units.
  if (rendered_.size() != pixels || rendered_.devicePixelRatioF() != ratio) {
    rendered_ = QPixmap(pixels);
    rendered_.setDevicePixelRatio(ratio);
    rendered_.fill(Qt::transparent);
    QPainter onto(&rendered_);
    artwork_->render(&onto, QRectF(QPointF(0, 0), QSizeF(rect.size())));
  }
  painter.drawPixmap(rect.topLeft(), rendered_);
}

void HouseAdSource::performAction() {
  openService_.openUrl(showSite_);
}

void FailingAdSource::start() {
  // Emitted from the event loop rather than inside start, as with the house ad.
  QTimer::singleShot(0, this, [this] { emit adFailed(QStringLiteral("no ads in this build")); });
}

}  // namespace farrowcast
