#pragma once

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>

#include "screens/BannerGeometry.h"
#include "ui/AdBannerView.h"
#include "ui/DeviceIdiom.h"

namespace farrowcast {

class AdSource;

// The episode list's banner: set up inside the list's load, riding on the list's content coordinates so
// that it keeps its place on screen while the rows pass under it, faded in when an ad loads and out when
// none can be had. Its action is always allowed.
class ListBanner final : public QObject, public AdBannerViewDelegate {
  Q_OBJECT

 public:
  // The list the banner lives in, in its content coordinates.
  struct Host {
    QWidget* view = nullptr;  // the list's view: the banner's parent; a resize places the banner again
    std::function<int()> visibleHeight;
    std::function<int()> contentOffsetY;
    std::function<void(QWidget* subview, const QRect& contentFrame)> addSubview;
    std::function<void(QWidget* subview, const QRect& contentFrame)> setSubviewFrame;
  };

  // Runs the set-up steps in order: width, offset for the idiom, the banner, its delegate, its frame.
  ListBanner(Host host, std::unique_ptr<AdSource> source, UserInterfaceIdiom idiom,
             QObject* parent = nullptr);
  ~ListBanner() override;

  int bannerWidth() const { return bannerWidth_; }
  int bannerOffset() const { return bannerOffset_; }
  AdBannerView* adBannerView() const { return adBannerView_; }
  BannerFrame frame() const { return frame_; }
  // Whether the first ad event, loaded or failed, has been handled.
  bool hasReportedOutcome() const { return outcomeReported_; }

  // Keeps the banner's top edge bannerOffset above the bottom of the visible area.
  void scrollViewDidScroll();

  void bannerViewDidLoadAd(AdBannerView& banner) override;
  void bannerViewDidFailToReceiveAdWithError(AdBannerView& banner, const QString& error) override;
  bool bannerViewActionShouldBegin(AdBannerView& banner, bool willLeaveApplication) override;

 signals:
  // The first ad event, loaded or failed, has been handled (a launch screenshot waits for it).
  void firstOutcomeReported();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place(const BannerFrame& frame);
  void reportOutcome();

  Host host_;
  int bannerWidth_ = 0;
  int bannerOffset_ = 0;
  AdBannerView* adBannerView_ = nullptr;
  BannerFrame frame_;
  bool scrolled_ = false;
  bool outcomeReported_ = false;
};

}  // namespace farrowcast
