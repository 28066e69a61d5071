#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/DesktopNotificationPresenter.h"
#include "app/DesktopNotifications.h"
#include "app/InstanceChannel.h"
#include "app/LauncherEntryBadge.h"
#include "app/PushDelivery.h"

namespace farrowcast {

class IconBadge;
class Log;

// What stands in on the desktop for the phone's push delivery and presentation, wired together: the
// per-user instance channel that receives payloads (and raise requests from a second start), the delivery
// that shows a desktop notification while the app is not active, the presenter the backend client uses,
// and the icon badge published on the launcher entry and shown in the window title.
class DesktopPushServices final : public QObject {
  Q_OBJECT

 public:
  using Receiver = PushDelivery::Receiver;

  struct Settings {
    std::filesystem::path soundsFolder;
    std::optional<std::string> appName;  // the "CFBundleName" entry
    QString channelFolder = InstanceChannel::defaultFolder();
  };

  // `keptBadge` (the persisted number) outlives this.
  DesktopPushServices(IconBadge& keptBadge, QDBusConnection bus, Settings settings,
                      QObject* parent = nullptr);

  // The badge to give the backend client: setting it persists, publishes and retitles the window.
  LauncherEntryBadge& iconBadge() { return badge_; }
  DesktopNotificationPresenter& presenter() { return presenter_; }
  InstanceChannel& channel() { return channel_; }

  // Where delivered payloads go, unchanged (the app delegate's received-notification hook).
  void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
  // The window that is the app's state and shows the badge after `title`; a second start raises it.
  void setMainWindow(QWidget* window, const QString& title);

  // Becomes the running instance (or hands over to the one running); see InstanceChannel::claim.
  InstanceChannel::Claim claim(QString* error = nullptr) { return channel_.claim(error); }
  // At launch: the exit status to end this process with when another Farrowcast runs: 0 once it has been
  // asked to raise its window, 1 when it did not answer (the log says so). Nothing when this process is the
  // one to run; when the channel cannot listen the app runs on and keeps trying, and the log says why.
  // `log` outlives this.
  std::optional<int> handOverToRunningInstance(Log& log);

 private:
  void raiseWindow();

  LauncherEntryBadge badge_;
  DesktopNotificationPresenter presenter_;
  DesktopNotifications notifications_;
  Receiver receiver_;
  PushDelivery delivery_;
  InstanceChannel channel_;
  QPointer<QWidget> window_;
};

}  // namespace farrowcast
