/*
 * Supplies the banner's ads. A house ad is drawn from bundled SVG artwork; once started, it
 * reports after a delay whether that artwork could be read, and it opens the show's site when
 * acted on. A failing source reports that it has no ad.
 */
#include "app/HouseAdSource.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

#include "ui/OpenService.h"

// Resources of a static library register only when asked to, from the global namespace.
static void registerBannerArtwork() {
  Q_INIT_RESOURCE(banner);
}

namespace farrowcast {

HouseAdSource::HouseAdSource(OpenService& openService, QUrl showSite, int loadDelayMs, QObject* parent)
    : AdSource(parent), openService_(openService), showSite_(std::move(showSite)), loadDelayMs_(loadDelayMs) {
  registerBannerArtwork();
  artwork_ = std::make_unique<QSvgRenderer>(QStringLiteral(":/farrowcast/house-ad.svg"));
}

HouseAdSource::~HouseAdSource() = default;

void HouseAdSource::start() {
  // The timer has this as its context, so no result is emitted after the source is destroyed.
  QTimer::singleShot(loadDelayMs_, this, [this] {
    if (artwork_->isValid()) {
      emit adLoaded();
    } else {
      emit adFailed(QStringLiteral("the banner artwork cannot be read"));
    }
  });
}

void HouseAdSource::paintAd(QPainter& painter, const QRect& rect) const {
  artwork_->render(&painter, rect);
}

void HouseAdSource::performAction() {
  openService_.openUrl(showSite_);
}

void FailingAdSource::start() {
  // A zero delay makes the failure arrive from the event loop after start has returned, never
  // inside it.
  QTimer::singleShot(0, this, [this] { emit adFailed(QStringLiteral("no ads in this build")); });
}

}  // namespace farrowcast
