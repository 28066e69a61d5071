#pragma once

namespace farrowcast {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01T00:00:00Z, with the fraction.
  virtual double secondsSince1970() const = 0;
};

}  // namespace farrowcast
