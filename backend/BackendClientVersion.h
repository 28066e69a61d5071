#pragma once

#include <string_view>

namespace farrowcast {

// This backend client's version: in every request envelope ("v"), every error log line and every
// installation record.
inline constexpr std::string_view backendClientVersion = "1.2.19";

}  // namespace farrowcast
