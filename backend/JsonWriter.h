#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace farrowcast {

// Compact JSON text (no whitespace between tokens), or nothing when the value holds something JSON cannot
// represent: a number that is not finite, text that is not UTF-8, binary data or a discarded value.
std::optional<std::string> writeCompactJson(const nlohmann::json& value);

}  // namespace farrowcast
