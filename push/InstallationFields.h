#pragma once

#include <array>
#include <string_view>

#include "backend/BackendClientVersion.h"

namespace farrowcast {

// The keys of the fields the device writes on its installation record.
namespace installation_field {

inline constexpr std::string_view kClassName = "_Installation";

inline constexpr std::string_view kDeviceType = "deviceType";
inline constexpr std::string_view kInstallationId = "installationId";
inline constexpr std::string_view kDeviceToken = "deviceToken";
inline constexpr std::string_view kChannels = "channels";
inline constexpr std::string_view kTimeZone = "timeZone";
inline constexpr std::string_view kBadge = "badge";
inline constexpr std::string_view kAppName = "appName";
inline constexpr std::string_view kAppVersion = "appVersion";
inline constexpr std::string_view kAppIdentifier = "appIdentifier";
inline constexpr std::string_view kBackendClientVersion = "farrowcastBackendVersion";

inline constexpr std::string_view kDeviceTypeValue = "ios";

// Fields only the record itself writes; the app may neither set nor remove them.
inline constexpr std::array<std::string_view, 7> kReadOnly = {
    kDeviceType, kInstallationId, kTimeZone, kAppVersion, kAppName, kAppIdentifier, kBackendClientVersion};

inline constexpr bool isReadOnly(std::string_view key) {
  for (const auto readOnly : kReadOnly) {
    if (key == readOnly)
      return true;
  }
  return false;
}

}  // namespace installation_field
}  // namespace farrowcast
