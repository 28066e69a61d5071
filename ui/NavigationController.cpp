/*
 * Hosts a stack of screens under a NavigationBar inside a vertical layout. Pushing hands a screen
 * to the QStackedWidget, and popping takes screens off the end and deletes them later. Every
 * change ends in topChanged(), which derives the back button, the title and bar-button visibility
 * from the current top. A root can also be made lazily by the factory on the first show.
 */
#include "ui/NavigationController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/EnclosingWidget.h"
#include "ui/NavigationBar.h"
#include "ui/ScreenController.h"
#include "ui/TabBarController.h"

namespace farrowcast {

struct NavigationController::BarButton {
  QPointer<QAbstractButton> button;
  // Null until the stack has a root: the button then belongs to the root.
  QPointer<ScreenController> owner;
};

NavigationController::NavigationController(std::unique_ptr<ScreenController> root, QWidget* parent)
    : QWidget(parent), bar_(new NavigationBar(this)), stack_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("navigationController"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The bar gets stretch 0 and the stack 1, so all extra height goes to the screens.
  layout->addWidget(bar_, 0);
  layout->addWidget(stack_, 1);
  connect(bar_->backButton(), &QPushButton::clicked, this, &NavigationController::popViewController);
  if (root) {
    // With no root, topChanged() below still runs, so the back button starts hidden and the title
    // empty.
    pushViewController(std::move(root));
  }
  topChanged();
}

NavigationController::~NavigationController() = default;

void NavigationController::pushViewController(std::unique_ptr<ScreenController> screen) {
  if (!screen) {
    return;
  }
  ScreenController* pushed = screen.release();
  stack_->addWidget(pushed);  // the stack owns it from here
  // Any stacked screen's title change triggers a refresh, but topChanged() reads only the top's
  // title, so a lower screen's change leaves the bar as it is.
  connect(pushed, &QWidget::windowTitleChanged, this, [this] { topChanged(); });
  // An invisible stack leaves loading to ScreenController::showEvent. Loading here, before
  // setCurrentWidget, builds the content before it appears.
  if (isVisible()) {
    pushed->view();
  }
  stack_->setCurrentWidget(pushed);
  // Buttons added while the stack was empty were given a null owner; the first push ties them to
  // the root.
  for (BarButton& entry : barButtons_) {
    if (!entry.owner) {
      entry.owner = rootViewController();
    }
  }
  topChanged();
}

void NavigationController::popViewController() {
  // A count below 2 means only the root or nothing is left, and neither is popped.
  if (stack_->count() < 2) {
    return;
  }
  removeTop();
  topChanged();
}

void NavigationController::popToRootViewController() {
  if (stack_->count() < 2) {
    return;
  }
  // The root first, so that no screen in between shows on the way.
  stack_->setCurrentIndex(0);
  while (stack_->count() > 1) {
    removeTop();
  }
  topChanged();
}

void NavigationController::removeTop() {
  // The last widget is always the topmost pushed screen, since pushes append.
  QWidget* top = stack_->widget(stack_->count() - 1);
  stack_->removeWidget(top);
  // Hidden and detached so it stops drawing in the stack while it waits for deletion.
  top->hide();
  top->setParent(nullptr);
  // Later, not now: the pop may come from inside the screen's own event handling.
  top->deleteLater();
}

ScreenController* NavigationController::topViewController() const {
  // Null when the stack is empty.
  return qobject_cast<ScreenController*>(stack_->currentWidget());
}

ScreenController* NavigationController::rootViewController() const {
  return qobject_cast<ScreenController*>(stack_->widget(0));
}

void NavigationController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The factory is dropped only once it yields a screen; a null result leaves it in place to be
  // asked on the next show.
  if (stack_->count() == 0 && makeRoot_) {
    if (std::unique_ptr<ScreenController> root = makeRoot_()) {
      makeRoot_ = nullptr;
      pushViewController(std::move(root));
    }
  }
}

int NavigationController::depth() const {
  // Counts the root too, so a stack holding only its root has depth 1.
  return stack_->count();
}

void NavigationController::addRightBarButton(QAbstractButton* button) {
  if (button == nullptr) {
    return;
  }
  bar_->addRightBarButton(button);
  // The owner is the screen on top right now, or null when the stack is empty.
  barButtons_.push_back(BarButton{button, topViewController()});
  topChanged();
}

TabBarController* NavigationController::tabBarController() const {
  return enclosingWidget<TabBarController>(this);
}

void NavigationController::topChanged() {
  ScreenController* top = topViewController();
  // For example, at depth 2 the back button shows, and after a pop to depth 1 it hides.
  bar_->backButton()->setVisible(stack_->count() > 1);
  bar_->setTitle(top != nullptr ? top->windowTitle() : QString());
  for (const BarButton& entry : barButtons_) {
    if (entry.button) {
      // A button whose owner is some screen A is hidden while B is pushed above A and shows again
      // after B is popped.
      entry.button->setVisible(entry.owner == nullptr || entry.owner == top);
    }
  }
}

}  // namespace farrowcast
