#pragma once

#include <cstdint>

namespace farrowcast {

// The number shown on the app's icon.
class IconBadge {
 public:
  virtual ~IconBadge() = default;
  virtual std::int64_t badgeNumber() const = 0;
  virtual void setBadgeNumber(std::int64_t number) = 0;
};

}  // namespace farrowcast
