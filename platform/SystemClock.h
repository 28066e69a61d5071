/*
 * Declares the Clock that reads the system's wall clock.
 */
#pragma once

#include "platform/Clock.h"

namespace farrowcast {

class SystemClock final : public Clock {
 public:
  double secondsSince1970() const override;
};

}  // namespace farrowcast
