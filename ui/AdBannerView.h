#pragma once

#include <QPixmap>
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
// a delegate set right after creating it hears every event). While an ad is loaded and the banner is not
// fully transparent it is shown: a click, Enter or Space on it asks the delegate, then starts the ad's
// action, and nothing of that input reaches the widgets beneath. A hidden banner (no ad, or opacity 0)
// takes no input: clicks pass to its parent as if it were not there. Its opacity ("alpha", 0 to 1) is
// drawn by the banner itself and can be animated from whatever value it has at the moment; after a
// failure the last ad's picture stays drawn until the opacity reaches 0, so that it can fade out.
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
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool isShown() const { return loaded_ && alpha_ > 0.0; }
  void stateChanged();
  // Draws the current ad into picture_ at the banner's size.
  void drawPicture();
  void requestAction();

  std::unique_ptr<AdSource> source_;
  AdBannerViewDelegate* delegate_ = nullptr;
  bool loaded_ = false;
  qreal alpha_ = 1.0;
  QPointer<QPropertyAnimation> fade_;
  // The current ad as drawn, kept past a failure for the fade-out; a source has no ad to draw by then.
  QPixmap picture_;
  // A press taken while shown: the rest of that click belongs to the banner too.
  bool pressed_ = false;
  bool interactive_ = true;
};

}  // namespace farrowcast
