/*
 * Answers the desktop's Raise request by bringing the player's window forward, first restoring it
 * if it is minimized.
 */
#include "screens/MprisApplicationAdaptor.h"

namespace farrowcast {

MprisApplicationAdaptor::MprisApplicationAdaptor(QObject* owner, QWidget* player)
    : QDBusAbstractAdaptor(owner), player_(player) {}

MprisApplicationAdaptor::~MprisApplicationAdaptor() = default;

void MprisApplicationAdaptor::Raise() {
  // QPointer turns null once the player widget is deleted, and Raise then does nothing.
  if (player_.isNull()) {
    return;
  }
  QWidget* window = player_->window();
  if (window->isMinimized()) {
    window->showNormal();
  }
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace farrowcast
