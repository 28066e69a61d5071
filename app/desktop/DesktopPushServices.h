#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/desktop/DesktopNotificationPresenter.h"
#include "app/desktop/DesktopNotifications.h"
#include "app/desktop/LauncherEntryBadge.h"
#include "app/desktop/PushDelivery.h"

namespace farrowcast {

class IconBadge;

// What stands in on the desktop for the phone's push delivery and presentation, wired together: the
// delivery that shows a desktop notification while the app is not active, the presenter the backend client
// uses, and the icon badge published on the launcher entry and shown in the window title. Payloads reach
// it from the instance channel (SingleInstance).
class DesktopPushServices final : public QObject {
  Q_OBJECT

 public:
  using Receiver = PushDelivery::Receiver;

  struct Settings {
    std::filesystem::path soundsFolder;
    std::optional<std::string> appName;  // the "CFBundleName" entry
  };

  // `keptBadge` (the persisted number) outlives this.
  DesktopPushServices(IconBadge& keptBadge, QDBusConnection bus, Settings settings,
                      QObject* parent = nullptr);

  // The badge to give the backend client: setting it persists, publishes and retitles the window.
  LauncherEntryBadge& iconBadge() { return badge_; }
  DesktopNotificationPresenter& presenter() { return presenter_; }

  // Where delivered payloads go, unchanged (the application object, which hands them to its delegate).
  void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
  // The window that is the app's state and shows the badge after `title`.
  void setMainWindow(QWidget* window, const QString& title);

  // A push for this device has arrived: shown as the desktop's own notification while the app is not
  // active, then handed to the receiver.
  void deliver(const nlohmann::json& payload) { delivery_.deliver(payload); }

 private:
  LauncherEntryBadge badge_;
  DesktopNotificationPresenter presenter_;
  DesktopNotifications notifications_;
  Receiver receiver_;
  PushDelivery delivery_;
};

}  // namespace farrowcast
