#pragma once

#include <QWidget>

class QStackedWidget;

namespace farrowcast {

class TabBar;

// Screens side by side under a tab bar. A tab's content is shown, and so its screen loads, only when the
// tab is first selected. A click on the tab already selected takes its navigation stack back to its root.
class TabBarController final : public QWidget {
  Q_OBJECT

 public:
  explicit TabBarController(QWidget* parent = nullptr);

  // Takes the content (a navigation stack or a screen); the tab is named title, also for screen readers.
  int addTab(QWidget* content, const QString& title);
  QWidget* widget(int index) const;
  int count() const;
  int currentIndex() const;
  void setCurrentIndex(int index);

  TabBar* tabBar() const { return tabBar_; }

 private:
  void tabClicked(int index);

  TabBar* tabBar_;
  QStackedWidget* stack_;
};

}  // namespace farrowcast
