#pragma once

#include "platform/SystemTimeZone.h"

namespace farrowcast {

// Reads TZ, then the /etc/localtime link, then /etc/timezone on every call (ICU's own host detection
// caches the link's target for the life of the process), keeping the first name ICU knows; ICU's host
// detection is the last resort.
class IcuSystemTimeZone final : public SystemTimeZone {
 public:
  std::string currentZoneName() override;

  // The zone name a TZ value or a zoneinfo path stands for, before checking that ICU knows it.
  static std::string zoneNameFromSetting(std::string setting);
};

}  // namespace farrowcast
