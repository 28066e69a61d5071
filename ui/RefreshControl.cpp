/*
 * A busy spinner centred between two stretches, hidden until a refresh begins. refreshing_ records
 * the state between beginRefreshing() and endRefreshing().
 */
#include "ui/RefreshControl.h"

#include <QHBoxLayout>
#include <QProgressBar>

namespace farrowcast {

RefreshControl::RefreshControl(QWidget* parent) : QWidget(parent), spinner_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("refreshControl"));
  setAccessibleName(tr("Refreshing"));
  spinner_->setObjectName(QStringLiteral("refreshSpinner"));
  spinner_->setRange(0, 0);  // busy: no amount, just motion
  spinner_->setTextVisible(false);
  spinner_->setMaximumWidth(120);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->addStretch(1);
  layout->addWidget(spinner_);
  layout->addStretch(1);
  hide();
}

void RefreshControl::beginRefreshing() {
  refreshing_ = true;
  show();
  // Raised above its siblings so that the list it sits over does not cover it.
  raise();
}

void RefreshControl::endRefreshing() {
  refreshing_ = false;
  hide();
}

void RefreshControl::sendActionForUser() {
  // Repeated user requests during one refresh send valueChanged() only once.
  if (refreshing_) {
    return;
  }
  beginRefreshing();
  emit valueChanged();
}

}  // namespace farrowcast
