/*
 * Places an ad banner inside the list's content and keeps it a fixed distance above the bottom of
 * the visible area. The constructor sizes and frames the banner from the host's visible height,
 * and registers this object as the banner's delegate and as an event filter on the host view.
 * Scrolls and resizes place the banner again. Ad events fade it in or out, and the first one also
 * emits a signal, once.
 */
#include "screens/ListBanner.h"

#include <QEvent>
#include <QWidget>

#include "ui/AdSource.h"

namespace farrowcast {
namespace {

QRect toRect(const BannerFrame& frame) {
  return {frame.x, frame.y, frame.width, frame.height};
}

}  // namespace

ListBanner::ListBanner(Host host, std::unique_ptr<AdSource> source, UserInterfaceIdiom idiom, QObject* parent)
    : QObject(parent), host_(std::move(host)) {
  bannerWidth_ = kBannerWidth;
  bannerOffset_ = bannerOffsetFor(idiom == UserInterfaceIdiom::Pad);
  adBannerView_ = new AdBannerView(std::move(source), host_.view);
  adBannerView_->setDelegate(this);
  frame_ = setUpBannerFrame(host_.visibleHeight(), bannerWidth_);
  host_.addSubview(adBannerView_, toRect(frame_));
  // Installed last, so a resize is handled only once the banner and its frame exist.
  host_.view->installEventFilter(this);
}

ListBanner::~ListBanner() {
  if (adBannerView_ != nullptr) {
    // Cleared so that the banner calls no delegate after this object is gone.
    adBannerView_->setDelegate(nullptr);
  }
}

void ListBanner::scrollViewDidScroll() {
  // Once set, every later resize uses the scroll rule as well.
  scrolled_ = true;
  place(scrolledBannerFrame(frame_, host_.visibleHeight(), bannerOffset_, host_.contentOffsetY()));
}

void ListBanner::place(const BannerFrame& frame) {
  frame_ = frame;
  host_.setSubviewFrame(adBannerView_, toRect(frame_));
}

// A new height moves the banner by the rule in force: the set-up's until the list first scrolls.
bool ListBanner::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_.view && event->type() == QEvent::Resize) {
    if (scrolled_) {
      scrollViewDidScroll();
    } else {
      // Before any scroll, the set-up rule is run again with the new visible height and the
      // current width.
      place(setUpBannerFrame(host_.visibleHeight(), frame_.width));
    }
  }
  // The event is never consumed, so the host view still handles its own resize.
  return QObject::eventFilter(watched, event);
}

void ListBanner::bannerViewDidLoadAd(AdBannerView& banner) {
  banner.animateAlpha(1.0, kBannerFadeMilliseconds);
  reportOutcome();
}

// The error is neither logged nor shown.
void ListBanner::bannerViewDidFailToReceiveAdWithError(AdBannerView& banner, const QString&) {
  banner.animateAlpha(0.0, kBannerFadeMilliseconds);
  reportOutcome();
}

bool ListBanner::bannerViewActionShouldBegin(AdBannerView&, bool) {
  return true;
}

void ListBanner::reportOutcome() {
  // Later loads and failures still fade the banner but emit nothing.
  if (!outcomeReported_) {
    outcomeReported_ = true;
    emit firstOutcomeReported();
  }
}

}  // namespace farrowcast
