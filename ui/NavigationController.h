#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QStackedWidget;

namespace farrowcast {

class NavigationBar;
class ScreenController;
class TabBarController;

// One stack of screens under a bar. "Back" pops the top screen and destroys it (a player stops playing);
// the root stays. The bar shows the top screen's window title.
class NavigationController final : public QWidget {
  Q_OBJECT

 public:
  explicit NavigationController(std::unique_ptr<ScreenController> root = nullptr, QWidget* parent = nullptr);
  ~NavigationController() override;

  using RootFactory = std::function<std::unique_ptr<ScreenController>()>;
  // For a stack made without a root: makes the root when the stack is first shown, so that a screen costly
  // to make (a web screen brings the web engine in) is made only once someone looks at it. When it makes
  // none, the stack stays empty and the next show asks again.
  void setRootFactory(RootFactory makeRoot) { makeRoot_ = std::move(makeRoot); }

  // Takes the screen onto the stack; its view loads now when the stack is visible, else when shown.
  void pushViewController(std::unique_ptr<ScreenController> screen);
  // Destroys the top screen unless it is the root.
  void popViewController();
  // Destroys every screen above the root.
  void popToRootViewController();

  ScreenController* topViewController() const;
  ScreenController* rootViewController() const;
  int depth() const;

  NavigationBar* navigationBar() const { return bar_; }
  // A button on the right of the bar, shown while the screen that was on top when it was added (the root,
  // when the stack was empty) is on top.
  void addRightBarButton(QAbstractButton* button);
  TabBarController* tabBarController() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void topChanged();
  // Takes the last screen off the stack and destroys it once control is back in the event loop.
  void removeTop();

  NavigationBar* bar_;
  QStackedWidget* stack_;
  struct BarButton;
  std::vector<BarButton> barButtons_;
  RootFactory makeRoot_;
};

}  // namespace farrowcast
