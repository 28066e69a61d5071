#pragma once

#include <QColor>
#include <QTabBar>

namespace farrowcast {

// The row of tabs under the main window's screens. The tint colours the selected tab's title; the other
// titles are drawn readable on the background.
class TabBar final : public QTabBar {
  Q_OBJECT

 public:
  explicit TabBar(QWidget* parent = nullptr);

  void setTintColor(const QColor& color);
  QColor tintColor() const { return tint_; }
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }

 private:
  void restyle();

  QColor tint_;
  QColor background_;
};

}  // namespace farrowcast
