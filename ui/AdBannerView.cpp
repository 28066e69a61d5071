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
  source_->setParent(nullptr);  // owned here, not by a Qt parent
  stateChanged();
  connect(source_.get(), &AdSource::adLoaded, this, [this] {
    loaded_ = true;
    // Drawn now, not at the next paint: an ad that fails before the banner is painted still fades out.
    drawPicture();
    stateChanged();
    if (delegate_ != nullptr) {
      delegate_->bannerViewDidLoadAd(*this);
    }
  });
  connect(source_.get(), &AdSource::adFailed, this, [this](const QString& error) {
    loaded_ = false;
    stateChanged();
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
  stateChanged();
}

// Opacity and ad together decide whether the banner is shown; only a shown banner is a control.
void AdBannerView::stateChanged() {
  if (!loaded_ && alpha_ <= 0.0) {
    picture_ = QPixmap();  // the failed ad has faded out
  }
  const bool shown = isShown();
  if (shown != interactive_) {
    interactive_ = shown;
    setFocusPolicy(shown ? Qt::StrongFocus : Qt::NoFocus);
    if (shown) {
      setCursor(Qt::PointingHandCursor);
    } else {
      unsetCursor();
    }
  }
  update();
}

void AdBannerView::animateAlpha(qreal target, int milliseconds) {
  if (fade_) {
    fade_->stop();  // started with DeleteWhenStopped, so this also disposes of it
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
  if (alpha_ <= 0.0) {
    return;
  }
  if (loaded_ && (picture_.deviceIndependentSize() != QSizeF(size()) ||
                  picture_.devicePixelRatioF() != devicePixelRatioF())) {
    drawPicture();
  }
  if (picture_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.setOpacity(alpha_);
  painter.drawPixmap(0, 0, picture_);
}

void AdBannerView::drawPicture() {
  picture_ = QPixmap();
  if (size().isEmpty()) {
    return;
  }
  const qreal ratio = devicePixelRatioF();
  picture_ = QPixmap((QSizeF(size()) * ratio).toSize());
  picture_.setDevicePixelRatio(ratio);
  picture_.fill(Qt::transparent);
  QPainter onto(&picture_);
  source_->paintAd(onto, QRect(QPoint(0, 0), size()));
}

// A shown banner keeps the whole click, press to release, from the widgets beneath it; a hidden one lets
// it through untouched (an ignored mouse event goes on to the parent).
void AdBannerView::mousePressEvent(QMouseEvent* event) {
  if (event->buttons() == event->button()) {
    pressed_ = isShown();  // the first button down decides for the whole click
  }
  event->setAccepted(pressed_);
}

void AdBannerView::mouseMoveEvent(QMouseEvent* event) {
  event->setAccepted(pressed_);
}

void AdBannerView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) {
    event->ignore();
    return;
  }
  if (event->buttons() == Qt::NoButton) {
    pressed_ = false;
  }
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    requestAction();
  }
}

void AdBannerView::keyPressEvent(QKeyEvent* event) {
  const bool activates =
      event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  if (activates && isShown()) {
    requestAction();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Only a shown ad can be acted on: a hidden banner stays in place but is no button.
void AdBannerView::requestAction() {
  if (!isShown()) {
    return;
  }
  const bool leaves = source_->actionLeavesApplication();
  if (delegate_ == nullptr || delegate_->bannerViewActionShouldBegin(*this, leaves)) {
    source_->performAction();
  }
}

}  // namespace farrowcast
