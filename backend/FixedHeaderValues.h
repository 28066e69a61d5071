#pragma once

#include <string>

namespace farrowcast {

class AppInformation;
class DeviceInformation;
class PreferredLanguages;

// The three header values that stay the same for every request of the process.
struct FixedHeaderValues {
  std::string acceptEncoding;
  std::string acceptLanguage;
  std::string userAgent;

  static FixedHeaderValues compute(const AppInformation& app, const DeviceInformation& device,
                                   const PreferredLanguages& languages);
};

}  // namespace farrowcast
