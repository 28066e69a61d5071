#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace farrowcast::test {

// The name="value" pairs of an "OAuth ..." header, values as written (still encoded); empty when the
// header does not have that form.
inline std::vector<std::pair<std::string, std::string>> authorizationPairs(std::string_view header) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (header.substr(0, 6) != "OAuth ")
    return {};
  header.remove_prefix(6);
  while (!header.empty()) {
    const auto comma = header.find(", ");
    const std::string_view pair = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 2);
    const auto equals = pair.find("=\"");
    if (equals == std::string_view::npos || pair.size() < equals + 3 || pair.back() != '"')
      return {};
    pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 2, pair.size() - equals - 3));
  }
  return pairs;
}

}  // namespace farrowcast::test
