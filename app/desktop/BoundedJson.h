#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace farrowcast {

// JSON text from outside read with a bound on how deeply its lists and objects nest. A deeper value is
// refused while it is parsed, before any of it is built, so that nothing that copies, walks or writes the
// value later can run out of stack.
struct BoundedJson {
  enum class Problem { None, NotJson, TooDeep };

  std::optional<nlohmann::json> value;
  Problem problem = Problem::None;

  static BoundedJson parse(std::string_view text, std::size_t maxNesting);
};

}  // namespace farrowcast
