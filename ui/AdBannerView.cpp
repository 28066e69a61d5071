#include "ui/AdBannerView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <algorithm>

#include "ui/AdSource.h"

namespace farrowcast {

AdBannerView::AdBannerView(std::unique_ptr<AdSource> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  setObjectName(QStringLiteral("adBannerView"));
  setAccessibleName(tr("Advertisement"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  source_->setParent(nullptr);  // owned here, not by a Qt parent
  connect(source_.get(), &AdSource::adLoaded, this, [this] {
    loaded_ = true;
    update();
    if (delegate_ != nullptr) {
      delegate_->bannerViewDidLoadAd(*this);
    }
  });
  connect(source_.get(), &AdSource::adFailed, this, [this](const QString& error) {
    loaded_ = false;
    update();
    if (delegate_ != nullptr) {
      delegate_->bannerViewDidFailToReceiveAdWithError(*this, error);
    }
  });
  QMetaObject::invokeMethod(
      this, [this] { source_->start(); }, Qt::QueuedConnection);
}

AdBannerView::~AdBannerView() = default;

void AdBannerView::setAlpha(qreal alpha) {
  alpha_ = std::clamp<qreal>(alpha, 0.0, 1.0);
  update();
}

void AdBannerView::animateAlpha(qreal target, int milliseconds) {
  if (fade_) {
    fade_->stop();
    delete fade_;
  }
  fade_ = new QPropertyAnimation(this, "alpha", this);
  fade_->setDuration(milliseconds);
  fade_->setStartValue(alpha_);  // from where the banner stands now, mid-fade included
  fade_->setEndValue(target);
  fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

qreal AdBannerView::targetAlpha() const {
  return isAnimating() ? fade_->endValue().toReal() : alpha_;
}

bool AdBannerView::isAnimating() const {
  return fade_ && fade_->state() == QAbstractAnimation::Running;
}

void AdBannerView::paintEvent(QPaintEvent*) {
  if (alpha_ <= 0.0 || !loaded_) {
    return;
  }
  QPainter painter(this);
  painter.setOpacity(alpha_);
  source_->paintAd(painter, rect());
}

void AdBannerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    requestAction();
  }
  QWidget::mouseReleaseEvent(event);
}

void AdBannerView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    requestAction();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Only a shown ad can be acted on: a hidden banner stays in place but is no button.
void AdBannerView::requestAction() {
  if (!loaded_ || alpha_ <= 0.0) {
    return;
  }
  const bool leaves = source_->actionLeavesApplication();
  if (delegate_ == nullptr || delegate_->bannerViewActionShouldBegin(*this, leaves)) {
    source_->performAction();
  }
}

}  // namespace farrowcast
