#include "app/desktop/BoundedJson.h"

namespace farrowcast {

BoundedJson BoundedJson::parse(std::string_view text, std::size_t maxNesting) {
  bool tooDeep = false;
  // Lists and objects past the limit are left out as they are met; the parse itself keeps no recursion
  // and runs on, so that a syntax error further on is still one.
  const nlohmann::json::parser_callback_t refuseDeep =
      [&tooDeep, maxNesting](int depth, nlohmann::json::parse_event_t event, const nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        // `depth` counts the lists and objects around the one that opens.
        if (!opens || static_cast<std::size_t>(depth) < maxNesting) {
          return true;
        }
        tooDeep = true;
        return false;
      };
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), refuseDeep, false);
  if (value.is_discarded()) {
    return {std::nullopt, Problem::NotJson};
  }
  if (tooDeep) {
    return {std::nullopt, Problem::TooDeep};
  }
  return {std::move(value), Problem::None};
}

}  // namespace farrowcast
