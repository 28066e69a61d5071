#pragma once

namespace farrowcast {

// What the app delegate asks of the application object.
class Application {
 public:
  virtual ~Application() = default;
  // Asks for a device token for the given notification types (a bit mask: badge 1, sound 2, alert 4).
  // Returns at once; the answer reaches the application's delegate later, on the main thread.
  virtual void registerForRemoteNotificationTypes(unsigned types) = 0;
};

}  // namespace farrowcast
