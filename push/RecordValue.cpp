/*
 * Decides whether a JSON value fits a record field. It walks the value with an explicit stack of
 * pointers instead of recursion, so even a value far deeper than the limit is examined without
 * growing the call stack. unsupportedKind measures the depth first, then visits every element and
 * member. It returns the name of the first kind it meets that a field cannot hold.
 */
#include "push/RecordValue.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/Utf8.h"

namespace farrowcast::record_value {

bool isAbsent(const nlohmann::json& value) {
  return value.is_discarded();
}

std::optional<std::string> unsupportedKind(const nlohmann::json& value) {
  // Depth is checked before the walk. An over-deep value is reported as such even when it also
  // holds other kinds a field cannot hold.
  if (nestingDepth(value) > kMaximumNesting)
    return "lists and dictionaries nested more than " + std::to_string(kMaximumNesting) + " deep";
  std::vector<const nlohmann::json*> waiting{&value};
  // The stack is last-in first-out. When a value holds several unsupported kinds, the one named is
  // the first popped, not necessarily the first in document order.
  while (!waiting.empty()) {
    const nlohmann::json& item = *waiting.back();
    waiting.pop_back();
    switch (item.type()) {
      case nlohmann::json::value_t::binary:
        return "binary data";
      case nlohmann::json::value_t::discarded:
        return "absent values";
      case nlohmann::json::value_t::number_float:
        if (!std::isfinite(item.get<double>()))
          return "non-finite numbers";
        break;
      case nlohmann::json::value_t::string:
        if (!isValidUtf8(item.get_ref<const std::string&>()))
          return "text that is not UTF-8";
        break;
      case nlohmann::json::value_t::array:
        for (const auto& element : item)
          waiting.push_back(&element);
        break;
      case nlohmann::json::value_t::object:
        for (const auto& [key, member] : item.items()) {
          if (!isValidUtf8(key))
            return "keys that are not UTF-8 text";
          waiting.push_back(&member);
        }
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::size_t nestingDepth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> waiting{{&value, 0}};
  while (!waiting.empty()) {
    const auto [item, depth] = waiting.back();
    waiting.pop_back();
    if (!item->is_array() && !item->is_object())
      continue;
    // Depth counts containers. For [[1]], the outer list is seen at 0 and gives 1, and the inner
    // list is seen at 1 and gives 2. An empty list or dictionary still gives 1.
    deepest = std::max(deepest, depth + 1);
    for (const auto& element : *item)
      waiting.emplace_back(&element, depth + 1);
  }
  return deepest;
}

}  // namespace farrowcast::record_value
