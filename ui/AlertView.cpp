#include "ui/AlertView.h"

#include <QPushButton>

namespace farrowcast {

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
                     QWidget* parent)
    : QMessageBox(parent) {
  setObjectName(QStringLiteral("alertView"));
  setWindowTitle(title);
  setText(title);
  setInformativeText(message);
  setTextFormat(Qt::PlainText);
  setIcon(QMessageBox::NoIcon);
  cancel_ = addButton(cancelButtonTitle, QMessageBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  cancel_->setAccessibleName(cancelButtonTitle);
  setDefaultButton(qobject_cast<QPushButton*>(cancel_));
  setEscapeButton(cancel_);
  setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  setAccessibleName(title);
  setAccessibleDescription(message);
}

}  // namespace farrowcast
