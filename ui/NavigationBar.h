#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace farrowcast {

// The bar above a navigation stack: "Back" on the left, the top screen's title, and the bar buttons on the
// right. Its text and buttons are drawn light on a dark background and dark on a light one.
class NavigationBar final : public QWidget {
  Q_OBJECT

 public:
  explicit NavigationBar(QWidget* parent = nullptr);

  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return background_; }

  QPushButton* backButton() const { return back_; }
  QLabel* titleLabel() const { return title_; }
  void setTitle(const QString& title);
  // Takes the button into the right-hand group of the bar.
  void addRightBarButton(QAbstractButton* button);

 private:
  QColor background_;
  QPushButton* back_;
  QLabel* title_;
  QHBoxLayout* right_;
};

}  // namespace farrowcast
