#pragma once

#include <filesystem>

#include "platform/DeviceInformation.h"

namespace farrowcast {

// The kernel's name and release from uname, the machine's product name from the firmware tables ("PC"
// when they cannot be read). The core has no screen; a user-interface layer may pass the scale it knows.
class LinuxDeviceInformation final : public DeviceInformation {
 public:
  static constexpr const char* kProductNameFile = "/sys/class/dmi/id/product_name";

  explicit LinuxDeviceInformation(std::optional<double> screenScale = std::nullopt,
                                  std::filesystem::path productNameFile = kProductNameFile);

  std::string systemName() const override;
  std::string systemVersion() const override;
  std::string model() const override;
  std::optional<double> screenScale() const override { return screenScale_; }

 private:
  std::optional<double> screenScale_;
  std::filesystem::path productNameFile_;
};

}  // namespace farrowcast
