#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace farrowcast {

// The user's presses on a web view (a mouse button, or Enter or Space on the keyboard). Each one lets the
// view's pages hand one address out of the app: a page opens nothing by itself, and one click opens at most
// one thing, however many windows its script asks for.
class UserActivation final : public QObject {
  Q_OBJECT

 public:
  explicit UserActivation(QObject* parent = nullptr);

  // Counts presses on widget (the widget that takes the view's input).
  void watch(QWidget* widget);

  // True once for a press made within the last kLifetimeMs; that press is then spent.
  bool take();

  // As long as the web engine lets a page act on a user's press.
  static constexpr int kLifetimeMs = 5000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QElapsedTimer lastPress_;
  bool unspent_ = false;
};

}  // namespace farrowcast
