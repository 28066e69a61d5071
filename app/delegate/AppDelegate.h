#pragma once

#include <string>

#include "app/delegate/ApplicationDelegate.h"

namespace farrowcast {

class AudioSession;
class Log;
class PushBackend;

// What the launch needs; every reference outlives the delegate. The client key is a secret: it goes to
// the backend client and nowhere else.
struct AppDelegateServices {
  PushBackend& backend;
  AudioSession& audioSession;
  Log& log;
  std::string applicationId;
  std::string clientKey;
};

// The application's delegate: the launch sequence and the notification callbacks. It keeps no state.
class AppDelegate final : public ApplicationDelegate {
 public:
  // Badge (1) + sound (2) + alert (4).
  static constexpr unsigned kRemoteNotificationTypes = 7;
  static constexpr const char* kChannel = "marlune";
  static constexpr long kSimulatorErrorCode = 3010;

  explicit AppDelegate(AppDelegateServices services);

  // Configures the backend client, asks for a device token, sets up the audio session; always true.
  bool didFinishLaunchingWithOptions(Application& application);

  void didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                        std::span<const std::uint8_t> deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(Application& application,
                                                        const RegistrationError& error) override;
  void didReceiveRemoteNotification(Application& application, const nlohmann::json& payload) override;

  // The app has nothing to do when it changes state.
  void applicationWillResignActive(Application&) override {}
  void applicationDidEnterBackground(Application&) override {}
  void applicationWillEnterForeground(Application&) override {}
  void applicationDidBecomeActive(Application&) override {}
  void applicationWillTerminate(Application&) override {}

 private:
  AppDelegateServices services_;
};

}  // namespace farrowcast
