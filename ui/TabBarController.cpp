/*
 * Stacks pages above a tab bar and keeps the two in step. The bar holds the current index, and its
 * currentChanged signal moves the stack to the same index. addTab appends a page and a tab
 * together, so tab i names page i. A press on the tab already selected sends a navigation stack
 * back to its root.
 */
#include "ui/TabBarController.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/NavigationController.h"
#include "ui/TabBar.h"

namespace farrowcast {

TabBarController::TabBarController(QWidget* parent)
    : QWidget(parent), tabBar_(new TabBar(this)), stack_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("tabBarController"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Stretch 1 gives the pages all spare height, while the bar keeps its own height at the bottom.
  layout->addWidget(stack_, 1);
  layout->addWidget(tabBar_, 0);
  connect(tabBar_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);
  connect(tabBar_, &QTabBar::tabBarClicked, this, &TabBarController::tabClicked);
}

// The press reaches here before the bar changes its selection, so the index still tells which tab was
// selected when the user clicked.
void TabBarController::tabClicked(int index) {
  // A negative index is a press beside the tabs. A different index is an ordinary switch, which
  // the bar and stack handle themselves.
  if (index < 0 || index != tabBar_->currentIndex()) {
    return;
  }
  if (auto* stack = qobject_cast<NavigationController*>(stack_->widget(index))) {
    stack->popToRootViewController();
  }
}

int TabBarController::addTab(QWidget* content, const QString& title) {
  const int index = stack_->addWidget(content);
  tabBar_->addTab(title);
  tabBar_->setAccessibleTabName(index, title);
  // Brings the stack back to the bar's selection, in case adding the page changed which page
  // shows.
  stack_->setCurrentIndex(tabBar_->currentIndex());
  return index;
}

QWidget* TabBarController::widget(int index) const {
  return stack_->widget(index);
}

int TabBarController::count() const {
  return stack_->count();
}

int TabBarController::currentIndex() const {
  return tabBar_->currentIndex();
}

void TabBarController::setCurrentIndex(int index) {
  tabBar_->setCurrentIndex(index);
}

}  // namespace farrowcast
