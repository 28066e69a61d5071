#pragma once

#include "platform/UuidGenerator.h"

namespace farrowcast {

// Version 4 UUIDs from libuuid's random source.
class RandomUuidGenerator final : public UuidGenerator {
 public:
  std::string makeUuid() override;
};

}  // namespace farrowcast
