#pragma once

#include "app/delegate/AppDelegate.h"
#include "app/delegate/AudioSession.h"
#include "app/delegate/DesktopApplication.h"
#include "app/delegate/DesktopPushBackend.h"
#include "app/desktop/DesktopPushServices.h"
#include "app/desktop/QtMainThread.h"
#include "app/desktop/XdgOpenService.h"
#include "backend/NetworkActivityIndicator.h"
#include "platform/AppInformation.h"
#include "platform/EnvironmentPreferredLanguages.h"
#include "platform/FileIconBadge.h"
#include "platform/IcuSystemTimeZone.h"
#include "platform/LinuxDeviceInformation.h"
#include "platform/RandomUuidGenerator.h"
#include "platform/SystemClock.h"
#include "push/BackendClient.h"

namespace farrowcast {

struct AppFolders;
struct LaunchSettings;
class Log;

// The services one launch runs on, made in the order they depend on each other and wired together: the
// platform's, the icon badge and push presentation, the backend client and the backend the delegate uses,
// the application object with its delegate, and the door to the desktop. They live as long as the event
// loop runs; the screens and the desktop services reach them through references.
class ServiceGraph final {
 public:
  // `log` outlives this.
  ServiceGraph(const LaunchSettings& settings, const AppFolders& folders, Log& log);
  ServiceGraph(const ServiceGraph&) = delete;
  ServiceGraph& operator=(const ServiceGraph&) = delete;

  DesktopApplication& application() { return application_; }
  DesktopPushServices& push() { return push_; }
  OpenService& openService() { return openService_; }
  const AppInformation& appInformation() const { return appInformation_; }

  // The delegate's launch sequence: it configures the backend, asks the application object for a device
  // token and sets up the audio session.
  void finishLaunching();

 private:
  // The desktop has no status bar; the backend's traffic shows nowhere.
  class NoNetworkActivityIndicator final : public NetworkActivityIndicator {
   public:
    void setNetworkActivityIndicatorVisible(bool) override {}
  };

  QtMainThread mainThread_;
  SystemClock clock_;
  RandomUuidGenerator uuids_;
  IcuSystemTimeZone timeZone_;
  FileIconBadge iconBadge_;
  const AppInformation appInformation_;
  LinuxDeviceInformation device_;
  EnvironmentPreferredLanguages languages_;
  NoNetworkActivityIndicator indicator_;
  DesktopPushServices push_;
  BackendClient client_;
  DesktopPushBackend backend_;
  DesktopApplication application_;
  DesktopAudioSession audioSession_;
  AppDelegate delegate_;
  XdgOpenService openService_;
};

}  // namespace farrowcast
