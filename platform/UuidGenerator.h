#pragma once

#include <string>

namespace farrowcast {

class UuidGenerator {
 public:
  virtual ~UuidGenerator() = default;
  // A new random UUID in canonical text form: 8-4-4-4-12 hexadecimal digits, upper case.
  virtual std::string makeUuid() = 0;
};

}  // namespace farrowcast
