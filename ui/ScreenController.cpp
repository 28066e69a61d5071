/*
 * The base screen loads its view once, lazily, through view(), which showEvent also calls. It
 * finds its stack and tabs by enclosing widget, fires segues from the registry onto that stack,
 * and keeps at most one window-modal dialog through a QPointer.
 */
#include "ui/ScreenController.h"

#include <QDialog>

#include "ui/EnclosingWidget.h"
#include "ui/NavigationController.h"
#include "ui/SegueRegistry.h"
#include "ui/TabBarController.h"

namespace farrowcast {

ScreenController::ScreenController(QWidget* parent) : QWidget(parent) {}

ScreenController::~ScreenController() {
  // The QPointer is null if the dialog has already closed and been deleted, so only a live one is
  // closed here.
  if (presented_) {
    presented_->close();
  }
}

QWidget* ScreenController::view() {
  if (!viewLoaded_) {
    // Set before loadView() so that a view() call made from loadView() or viewDidLoad() returns
    // without loading twice.
    viewLoaded_ = true;
    loadView();
    viewDidLoad();
    if (isVisible()) {
      // Widgets the view gained while it is already on screen would otherwise show only later.
      for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Children the view's code hid explicitly stay hidden.
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
          child->show();
        }
      }
    }
  }
  return this;
}

NavigationController* ScreenController::navigationController() const {
  return enclosingWidget<NavigationController>(this);
}

TabBarController* ScreenController::tabBarController() const {
  return enclosingWidget<TabBarController>(this);
}

void ScreenController::prepareForSegue(StoryboardSegue&, QObject*) {}

bool ScreenController::performSegueWithIdentifier(const QString& identifier, QObject* sender) {
  NavigationController* stack = navigationController();
  if (segues_ == nullptr || stack == nullptr) {
    return false;
  }
  std::unique_ptr<ScreenController> destination = segues_->instantiateDestination(identifier);
  if (!destination) {
    return false;
  }
  // The destination inherits the registry so that it can fire its own segues.
  destination->setSegueRegistry(segues_);
  StoryboardSegue segue{identifier, this, destination.get()};
  // Preparing comes before the push because pushing onto a visible stack loads the destination's
  // view at once.
  prepareForSegue(segue, sender);
  stack->pushViewController(std::move(destination));
  return true;
}

void ScreenController::presentViewController(QDialog* dialog) {
  if (dialog == nullptr) {
    return;
  }
  dismissViewController();
  // The dialog is reparented to the top-level window with the Dialog flag, so it stays a separate
  // window that blocks only that window.
  dialog->setParent(window(), dialog->windowFlags() | Qt::Dialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  presented_ = dialog;
  dialog->show();
}

void ScreenController::dismissViewController() {
  if (presented_) {
    presented_->close();
    presented_ = nullptr;
  }
}

void ScreenController::loadView() {}

void ScreenController::viewDidLoad() {}

void ScreenController::showEvent(QShowEvent* event) {
  // Loading the view before the base handler gives the first show its content.
  view();
  QWidget::showEvent(event);
}

}  // namespace farrowcast
