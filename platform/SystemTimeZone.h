#pragma once

#include <string>

namespace farrowcast {

// The host's current time zone.
class SystemTimeZone {
 public:
  virtual ~SystemTimeZone() = default;
  // The zone's time zone database name (e.g. "Europe/Paris"), detected afresh on every call so that a
  // zone changed while the program runs is seen; empty when the host names none.
  virtual std::string currentZoneName() = 0;
};

}  // namespace farrowcast
