#pragma once

#include <string_view>

namespace farrowcast {

// The system log: one line per call, no levels. Messages are the system's own texts, never user-facing ones.
class Log {
 public:
  virtual ~Log() = default;
  virtual void write(std::string_view message) = 0;
};

}  // namespace farrowcast
