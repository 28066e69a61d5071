#include "push/RecordValue.h"

#include <cmath>
#include <utility>
#include <vector>

namespace farrowcast::record_value {

bool isAbsent(const nlohmann::json& value) {
  return value.is_discarded();
}

bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size())
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

std::optional<std::string> unsupportedKind(const nlohmann::json& value) {
  std::vector<const nlohmann::json*> waiting{&value};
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
        if (!isUtf8(item.get_ref<const std::string&>()))
          return "text that is not UTF-8";
        break;
      case nlohmann::json::value_t::array:
        for (const auto& element : item)
          waiting.push_back(&element);
        break;
      case nlohmann::json::value_t::object:
        for (const auto& [key, member] : item.items()) {
          if (!isUtf8(key))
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
    deepest = std::max(deepest, depth + 1);
    for (const auto& element : *item)
      waiting.emplace_back(&element, depth + 1);
  }
  return deepest;
}

}  // namespace farrowcast::record_value
