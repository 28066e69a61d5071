#include "backend/JsonWriter.h"

#include <cmath>

namespace farrowcast {
namespace {

// The writer itself would turn NaN and infinities into null and write binary data as an object.
bool holdsOnlyJsonValues(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_float:
      return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      return false;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      for (const auto& member : value)
        if (!holdsOnlyJsonValues(member))
          return false;
      return true;
    default:
      return true;
  }
}

}  // namespace

std::optional<std::string> writeCompactJson(const nlohmann::json& value) {
  if (!holdsOnlyJsonValues(value))
    return std::nullopt;
  try {
    // The strict handler refuses text (values and keys) that is not UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::type_error&) {
    return std::nullopt;
  }
}

}  // namespace farrowcast
