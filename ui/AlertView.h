#pragma once

#include <QMessageBox>

namespace farrowcast {

// A message with one button. show() puts it above parent's window, window-modal, and returns at once;
// the alert closes itself and is deleted when its button is pressed.
class AlertView final : public QMessageBox {
  Q_OBJECT

 public:
  AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
            QWidget* parent = nullptr);

  QAbstractButton* cancelButton() const { return cancel_; }

 private:
  QAbstractButton* cancel_;
};

}  // namespace farrowcast
