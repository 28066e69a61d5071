/*
 * Builds the desktop push services around one bus and one set of settings. The badge and the
 * notifications share the bus. The delivery asks the presenter for the app state and passes
 * payloads on to the receiver.
 */
#include "app/desktop/DesktopPushServices.h"

#include <QWidget>

namespace farrowcast {

DesktopPushServices::DesktopPushServices(IconBadge& keptBadge, QDBusConnection bus, Settings settings,
                                         QObject* parent)
    : QObject(parent),
      badge_(keptBadge, bus),
      presenter_(std::move(settings.soundsFolder)),
      notifications_(bus),
      delivery_([this] { return presenter_.applicationState(); }, notifications_, std::move(settings.appName),
                [this](const nlohmann::json& payload) {
                  // The receiver is looked up at each delivery, so one set after construction
                  // still gets payloads. While none is set, payloads are not passed on.
                  if (receiver_) {
                    receiver_(payload);
                  }
                }) {
  // Shows a badge kept from earlier runs on the launcher icon right away.
  badge_.publish();
}

void DesktopPushServices::setMainWindow(QWidget* window, const QString& title) {
  presenter_.setMainWindow(window);
  if (window != nullptr) {
    showBadgeInWindowTitle(badge_, *window, title);
  }
}

}  // namespace farrowcast
