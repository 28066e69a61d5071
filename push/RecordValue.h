#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace farrowcast {

// What a record field may hold: text (UTF-8), numbers (finite), booleans, null, and lists and dictionaries
// of these. The checks walk nested values without recursion, so any depth is safe.
namespace record_value {

// How deeply lists and dictionaries may nest in one field's value. What the record takes from the app
// or from a reply, writes to the device and reads back all keep to this one limit, so that a record
// once taken is always stored and read again, and no value is deep enough to exhaust a stack.
inline constexpr std::size_t kMaximumNesting = 64;

// Whether the value is the absent value (a discarded JSON value), which no field may be set to.
bool isAbsent(const nlohmann::json& value);
// The name of the first kind in the value that a record cannot hold (e.g. "binary data"); nothing when
// the whole value can be held. An absent value nested in a list or dictionary counts as such a kind, and
// so does nesting deeper than kMaximumNesting.
std::optional<std::string> unsupportedKind(const nlohmann::json& value);
// How deeply lists and dictionaries nest in the value: 0 for a scalar, 1 for a flat list, and so on.
std::size_t nestingDepth(const nlohmann::json& value);

}  // namespace record_value
}  // namespace farrowcast
