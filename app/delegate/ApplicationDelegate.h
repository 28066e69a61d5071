#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast {

class Application;

// Why the notification registration failed: a code and a description fit for the log.
struct RegistrationError {
  long code = 0;
  std::string description;
};

// The calls the application object makes to its delegate, all on the main thread, one at a time.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual void didRegisterForRemoteNotificationsWithDeviceToken(
      Application& application, std::span<const std::uint8_t> deviceToken) = 0;
  virtual void didFailToRegisterForRemoteNotificationsWithError(Application& application,
                                                                const RegistrationError& error) = 0;
  virtual void didReceiveRemoteNotification(Application& application, const nlohmann::json& payload) = 0;

  virtual void applicationWillResignActive(Application& application) = 0;
  virtual void applicationDidEnterBackground(Application& application) = 0;
  virtual void applicationWillEnterForeground(Application& application) = 0;
  virtual void applicationDidBecomeActive(Application& application) = 0;
  virtual void applicationWillTerminate(Application& application) = 0;
};

}  // namespace farrowcast
