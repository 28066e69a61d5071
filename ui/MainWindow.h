#pragma once

#include <QMainWindow>
#include <memory>

namespace farrowcast {

class TabBarController;

// The app's one window: the tabs fill it.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(std::unique_ptr<TabBarController> tabs, QWidget* parent = nullptr);

  TabBarController* tabBarController() const { return tabs_; }

 private:
  TabBarController* tabs_;
};

}  // namespace farrowcast
