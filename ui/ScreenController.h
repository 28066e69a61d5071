#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/StoryboardSegue.h"

#include <QDialog>

namespace farrowcast {

class NavigationController;
class SegueRegistry;
class TabBarController;

// The base of every screen. The screen is its own view: the widget stays empty until the view is first
// needed (shown, pushed onto a visible stack, or asked for), then loadView() builds it, typically from the
// screen's .ui form, and viewDidLoad() runs, once.
class ScreenController : public QWidget {
  Q_OBJECT

 public:
  explicit ScreenController(QWidget* parent = nullptr);
  ~ScreenController() override;

  // Loads the view when it has not loaded yet; returns the screen itself.
  QWidget* view();
  bool isViewLoaded() const { return viewLoaded_; }

  // The stack and the tabs this screen sits in; null when it sits in none.
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;

  // The segues this screen can fire (destinations inherit it). Not owned.
  void setSegueRegistry(const SegueRegistry* registry) { segues_ = registry; }
  const SegueRegistry* segueRegistry() const { return segues_; }

  // Called on the source before the destination's view loads.
  virtual void prepareForSegue(StoryboardSegue& segue, QObject* sender);
  // Makes the destination registered under identifier, lets this screen prepare it and pushes it onto this
  // screen's navigation stack. False when no such segue exists or there is no stack to push onto.
  bool performSegueWithIdentifier(const QString& identifier, QObject* sender);

  // Shows dialog above this screen's window, window-modal, without waiting for it. The dialog is deleted
  // when it closes. Presenting while another dialog is presented closes that one first.
  void presentViewController(QDialog* dialog);
  void dismissViewController();
  QDialog* presentedViewController() const { return presented_; }

 protected:
  // Builds the view's content; the default leaves it empty.
  virtual void loadView();
  virtual void viewDidLoad();
  void showEvent(QShowEvent* event) override;

 private:
  bool viewLoaded_ = false;
  const SegueRegistry* segues_ = nullptr;
  QPointer<QDialog> presented_;
};

}  // namespace farrowcast
