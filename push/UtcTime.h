#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

// A UTC date-time to the millisecond, as the backend reports record times.
using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

enum class UtcTimeForm {
  kSeconds,       // yyyy-MM-dd'T'HH:mm:ss'Z'
  kMilliseconds,  // yyyy-MM-dd'T'HH:mm:ss.SSS'Z'
};

// Reads exactly the given form; nothing for any other text or an impossible date or time.
std::optional<UtcTime> parseUtcTime(std::string_view text, UtcTimeForm form);
// Writes the given form (kSeconds drops the milliseconds).
std::string formatUtcTime(UtcTime time, UtcTimeForm form = UtcTimeForm::kMilliseconds);

}  // namespace farrowcast
