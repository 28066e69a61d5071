#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationDelegate.h"

namespace farrowcast {

class MainThread;

// The desktop's notification registration: the device token is 32 random bytes made once and kept in the
// app's data folder (owner-only file in an owner-only folder), so that every launch hands the backend the
// same token. The answer goes to the delegate on the main thread, after the asking call has returned.
//
// A build without backend settings has nowhere to register: it answers with a failure and reads nothing.
class NotificationRegistrationService final : public Application {
 public:
  static constexpr const char* kFolderName = "notifications";
  static constexpr const char* kTokenFileName = "device-token";
  static constexpr std::size_t kTokenSize = 32;

  enum ErrorCode : long { kNoBackend = 1, kTokenNotMade = 2, kTokenNotKept = 3 };

  // Fills the span with random bytes; false when it cannot.
  using RandomBytes = std::function<bool(std::span<std::uint8_t>)>;

  // An empty random source draws from OpenSSL's generator.
  NotificationRegistrationService(MainThread& mainThread, std::filesystem::path dataFolder,
                                  bool backendConfigured, RandomBytes random = {});
  ~NotificationRegistrationService() override;
  NotificationRegistrationService(const NotificationRegistrationService&) = delete;
  NotificationRegistrationService& operator=(const NotificationRegistrationService&) = delete;

  // The delegate outlives every answer it is given; answers while none is set are dropped.
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }

  void registerForRemoteNotificationTypes(unsigned types) override;

  // A notification for this device has arrived: the delegate gets the payload as it came. Main thread only.
  void deliverRemoteNotification(const nlohmann::json& payload);

 private:
  std::variant<std::vector<std::uint8_t>, RegistrationError> deviceToken() const;
  void answer();

  MainThread& mainThread_;
  const std::filesystem::path folder_;
  const bool backendConfigured_;
  RandomBytes random_;
  ApplicationDelegate* delegate_ = nullptr;
  // Answers queued on the main thread hold a weak reference: none arrives after the service is gone.
  std::shared_ptr<NotificationRegistrationService*> self_;
};

}  // namespace farrowcast
