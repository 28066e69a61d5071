#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QPropertyAnimation;

namespace farrowcast {

class AdBannerView;
class AdSource;

// Told of the banner's ad events; decides whether an ad's action may begin.
class AdBannerViewDelegate {
 public:
  virtual ~AdBannerViewDelegate() = default;
  virtual void bannerViewDidLoadAd(AdBannerView& banner) = 0;
  virtual void bannerViewDidFailToReceiveAdWithError(AdBannerView& banner, const QString& error) = 0;
  virtual bool bannerViewActionShouldBegin(AdBannerView& banner, bool willLeaveApplication) = 0;
};

// A banner showing the ads of its source. It starts fetching once control returns to the event loop (so
// a delegate set right after creating it hears every event); a click, Enter or Space on it asks the
// delegate, then starts the ad's action. Its opacity ("alpha", 0 to 1) is drawn by the banner itself and
// can be animated from whatever value it has at the moment.
class AdBannerView final : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal alpha READ alpha WRITE setAlpha)

 public:
  explicit AdBannerView(std::unique_ptr<AdSource> source, QWidget* parent = nullptr);
  ~AdBannerView() override;

  void setDelegate(AdBannerViewDelegate* delegate) { delegate_ = delegate; }

  qreal alpha() const { return alpha_; }
  void setAlpha(qreal alpha);
  // Fades from the current opacity to `target` over `milliseconds`, replacing a fade under way.
  void animateAlpha(qreal target, int milliseconds);
  // The opacity the banner is heading for (its current one when no fade runs).
  qreal targetAlpha() const;
  bool isAnimating() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void requestAction();

  std::unique_ptr<AdSource> source_;
  AdBannerViewDelegate* delegate_ = nullptr;
  bool loaded_ = false;
  qreal alpha_ = 1.0;
  QPointer<QPropertyAnimation> fade_;
};

}  // namespace farrowcast
