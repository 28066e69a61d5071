#pragma once

#include <QWidget>

class QProgressBar;

namespace farrowcast {

// The spinner at the top of a list. When the user asks for a refresh (drags the list down past its top,
// presses F5 or Ctrl+R) it shows and sends valueChanged(); endRefreshing() hides it at once.
class RefreshControl final : public QWidget {
  Q_OBJECT

 public:
  explicit RefreshControl(QWidget* parent = nullptr);

  bool isRefreshing() const { return refreshing_; }
  // Shows the spinner without sending the action.
  void beginRefreshing();
  void endRefreshing();
  // Shows the spinner and sends the action, as a user's refresh does; nothing while already refreshing.
  void sendActionForUser();

 signals:
  void valueChanged();

 private:
  QProgressBar* spinner_;
  bool refreshing_ = false;
};

}  // namespace farrowcast
