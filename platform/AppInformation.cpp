/*
 * Holds the entries in a map with a transparent comparator, so entry can look up a string_view key
 * without building a string.
 */
#include "platform/AppInformation.h"

#include "farrowcast/BuildSettings.h"

namespace farrowcast {

AppInformation::AppInformation(std::map<std::string, std::string, std::less<>> entries)
    : entries_(std::move(entries)) {}

AppInformation AppInformation::forThisBuild() {
  return AppInformation({{std::string(kBundleName), "Farrowcast"},
                         {std::string(kBundleVersion), build::kProjectVersion},
                         {std::string(kBundleIdentifier), "org.farrowcast.Farrowcast"}});
}

std::optional<std::string> AppInformation::entry(std::string_view key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end())
    return std::nullopt;
  // Returns a copy of the value; an absent key gives nullopt rather than an empty string.
  return it->second;
}

}  // namespace farrowcast
