#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

inline constexpr std::string_view kVersionLineFormat = "Version %@";
inline constexpr std::string_view kProfileAddressFormat = "twitter://user?screen_name=%@";

// "Version " and the build version character for character; nothing after the label without one.
std::string versionLine(const std::optional<std::string>& version);

// A host's profile address with the screen name inserted unchanged (no escaping: a name that makes no
// valid address opens nothing).
std::string profileAddress(std::string_view screenName);

}  // namespace farrowcast
