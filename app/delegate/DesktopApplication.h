#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "app/delegate/Application.h"
#include "app/delegate/ApplicationDelegate.h"

namespace farrowcast {

class MainThread;

// The desktop's application object: what calls the delegate. It answers the notification registration,
// hands over the pushes that arrive, and tells the delegate when the app becomes active, resigns or ends.
//
// The device token is 32 random bytes made once and kept in the app's data folder (owner-only file in an
// owner-only folder), so that every launch hands the backend the same token. The answer goes to the
// delegate on the main thread, after the asking call has returned. A build without backend settings has
// nowhere to register: it answers with a failure and reads nothing.
class DesktopApplication final : public Application {
 public:
  static constexpr const char* kFolderName = "notifications";
  static constexpr const char* kTokenFileName = "device-token";
  static constexpr std::size_t kTokenSize = 32;

  enum ErrorCode : long { kNoBackend = 1, kTokenNotMade = 2, kTokenNotKept = 3 };

  // Fills the span with random bytes; false when it cannot.
  using RandomBytes = std::function<bool(std::span<std::uint8_t>)>;

  // An empty random source draws from OpenSSL's generator.
  DesktopApplication(MainThread& mainThread, std::filesystem::path dataFolder, bool backendConfigured,
                     RandomBytes random = {});
  ~DesktopApplication() override;
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  // The delegate outlives every call it is given; calls while none is set are dropped.
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }

  void registerForRemoteNotificationTypes(unsigned types) override;

  // A notification for this device has arrived: the delegate gets the payload as it came. Main thread only.
  void deliverRemoteNotification(const nlohmann::json& payload);

  // The app became active (its window shown and not minimised) or stopped being so. Main thread only.
  void setActive(bool active);
  // The event loop is about to end. Main thread only.
  void terminate();

 private:
  std::variant<std::vector<std::uint8_t>, RegistrationError> deviceToken() const;
  void answer();

  MainThread& mainThread_;
  const std::filesystem::path folder_;
  const bool backendConfigured_;
  RandomBytes random_;
  ApplicationDelegate* delegate_ = nullptr;
  // Answers queued on the main thread hold a weak reference: none arrives after the application is gone.
  std::shared_ptr<DesktopApplication*> self_;
};

}  // namespace farrowcast
