#pragma once

#include <QDBusConnection>
#include <QString>

#include "app/desktop/AppIdentity.h"

namespace farrowcast {

// The desktop's notification service (org.freedesktop.Notifications on the session bus), which shows a
// push the way the phone's system does while the app is not in front.
class DesktopNotifications final {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kDesktopEntry = AppIdentity::kDesktopId;

  explicit DesktopNotifications(QDBusConnection bus);

  // Asks for a notification and returns without waiting for it; false when there is no bus to ask on.
  bool notify(const QString& appName, const QString& summary, const QString& body);

 private:
  QDBusConnection bus_;
};

}  // namespace farrowcast
