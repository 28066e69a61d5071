#pragma once

#include <optional>
#include <string>

namespace farrowcast {

// What the device says about itself, for the backend's User-Agent.
class DeviceInformation {
 public:
  virtual ~DeviceInformation() = default;
  virtual std::string systemName() const = 0;
  virtual std::string systemVersion() const = 0;
  virtual std::string model() const = 0;
  // The screen's scale factor, when the system reports one.
  virtual std::optional<double> screenScale() const = 0;
};

}  // namespace farrowcast
