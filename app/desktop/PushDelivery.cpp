/*
 * Delivers one push payload. Unless the app is active, it first shows a desktop notification with
 * the payload's alert. It then always hands the unchanged payload to the receiver.
 */
#include "app/desktop/PushDelivery.h"

#include <QString>

#include "app/desktop/DesktopNotifications.h"

namespace farrowcast {

PushDelivery::PushDelivery(StateSource state, DesktopNotifications& notifications,
                           std::optional<std::string> appName, Receiver receiver)
    : state_(std::move(state)),
      notifications_(notifications),
      appName_(std::move(appName)),
      receiver_(std::move(receiver)) {}

void PushDelivery::deliver(const nlohmann::json& payload) {
  const ApplicationState state = state_();
  // Unreported counts as active, so nothing is shown before the presenter reports a state.
  if (state != ApplicationState::Active && state != ApplicationState::Unreported) {
    // The alert text as the app would show it; a payload without one shows nothing.
    const IncomingPushDecision shown =
        decideIncomingNotification(payload, ApplicationState::Active, appName_, {});
    if (shown.alert) {
      // Without an app name, the notification's application name is empty.
      notifications_.notify(QString::fromStdString(appName_.value_or("")),
                            QString::fromStdString(shown.alert->title),
                            QString::fromStdString(shown.alert->message));
    }
  }
  if (receiver_) {
    receiver_(payload);
  }
}

}  // namespace farrowcast
