#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "push/IncomingPushDecision.h"

namespace farrowcast {

class DesktopNotifications;

// The desktop's delivery of a push to the app, standing in for the phone's system: while the app is not
// active it shows the alert text as a desktop notification itself; either way the payload then goes,
// unchanged, to the app's delegate (which presents it only while the app is active).
class PushDelivery final {
 public:
  using StateSource = std::function<ApplicationState()>;
  using Receiver = std::function<void(const nlohmann::json& payload)>;

  PushDelivery(StateSource state, DesktopNotifications& notifications, std::optional<std::string> appName,
               Receiver receiver);

  void deliver(const nlohmann::json& payload);

 private:
  StateSource state_;
  DesktopNotifications& notifications_;
  std::optional<std::string> appName_;
  Receiver receiver_;
};

}  // namespace farrowcast
