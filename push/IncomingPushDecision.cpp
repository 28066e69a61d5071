#include "push/IncomingPushDecision.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace farrowcast {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLargestBadge = std::numeric_limits<std::int64_t>::max();

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// "alert" is shown as text. The dictionary form is shown by its "body" text; without one (only
// localisation keys, which this app has no tables for) and for any other kind of value there is nothing
// readable to show, so no alert.
std::optional<std::string> alertMessage(const nlohmann::json& alert) {
  if (alert.is_string()) {
    return alert.get<std::string>();
  }
  if (alert.is_object()) {
    const auto body = alert.find("body");
    if (body != alert.end() && body->is_string()) {
      return body->get<std::string>();
    }
  }
  return std::nullopt;
}

std::int64_t clampedBadge(double value) {
  if (!(value > 0)) {
    return 0;
  }
  if (value >= 9223372036854775808.0) {  // 2^63
    return kLargestBadge;
  }
  return static_cast<std::int64_t>(value);  // truncates toward zero, as an integer reading does
}

// The icon number is 0 or more: a negative badge clears it, a huge one stops at the largest integer.
// Fractions are truncated; a text counts only when it is wholly a decimal integer. Anything else
// (true/false, null, other text, lists, dictionaries) leaves the badge unchanged rather than guessing.
std::optional<std::int64_t> badgeNumber(const nlohmann::json& badge) {
  if (badge.is_number_unsigned()) {
    const auto value = badge.get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(kLargestBadge) ? kLargestBadge
                                                             : static_cast<std::int64_t>(value);
  }
  if (badge.is_number_integer()) {
    const auto value = badge.get<std::int64_t>();
    return value < 0 ? 0 : value;
  }
  if (badge.is_number_float()) {
    const double value = badge.get<double>();
    if (std::isnan(value)) {
      return std::nullopt;
    }
    return clampedBadge(value);
  }
  if (badge.is_string()) {
    const std::string_view text = badge.get_ref<const std::string&>();
    const std::size_t signLength = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    if (text.size() == signLength ||
        text.find_first_not_of("0123456789", signLength) != std::string_view::npos) {
      return std::nullopt;
    }
    if (text.front() == '-') {
      return 0;
    }
    std::int64_t value = 0;
    const auto [rest, error] = std::from_chars(text.data() + signLength, text.data() + text.size(), value);
    return error == std::errc::result_out_of_range ? kLargestBadge : value;
  }
  return std::nullopt;
}

// A sound is a plain file name, never a path: anything that could name another folder, a hidden file
// or an empty name before its extension is treated as not found.
bool isPlainFileName(std::string_view name) {
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.front() != '.';
}

// The file a sound name refers to: the name without its last extension, joined again with that extension
// (none when the name has no dot), so "tone" is a file of exactly that name.
std::string resourceFileName(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return std::string(name);
  }
  const std::string_view stem = name.substr(0, dot);
  const std::string_view type = name.substr(dot + 1);
  return type.empty() ? std::string(stem) : std::string(stem) + "." + std::string(type);
}

// Only metadata is read here; the file is opened later by whoever plays it.
std::optional<fs::path> findSound(const nlohmann::json& sound, const fs::path& soundsFolder) {
  if (!sound.is_string()) {
    return std::nullopt;
  }
  const std::string& name = sound.get_ref<const std::string&>();
  if (name.empty() || name == "default" || !isPlainFileName(name)) {
    return std::nullopt;
  }
  std::error_code error;
  const fs::path candidate = soundsFolder / resourceFileName(name);
  if (!fs::is_regular_file(candidate, error)) {
    return std::nullopt;
  }
  // A link in the folder may point anywhere; the file it resolves to must itself sit in the folder.
  const fs::path folder = fs::canonical(soundsFolder, error);
  if (error) {
    return std::nullopt;
  }
  const fs::path resolved = fs::canonical(candidate, error);
  if (error || resolved.parent_path() != folder) {
    return std::nullopt;
  }
  return resolved;
}

}  // namespace

IncomingPushDecision decideIncomingNotification(const nlohmann::json& payload, ApplicationState state,
                                                const std::optional<std::string>& appName,
                                                const fs::path& soundsFolder) {
  IncomingPushDecision decision;
  if (state != ApplicationState::Active && state != ApplicationState::Unreported) {
    return decision;
  }
  decision.present = true;

  const nlohmann::json* aps = member(payload, "aps");
  if (aps == nullptr || !aps->is_object()) {
    return decision;  // every key absent: no alert, badge unchanged, the vibration
  }
  if (const nlohmann::json* alert = member(*aps, "alert")) {
    if (auto message = alertMessage(*alert)) {
      decision.alert = IncomingAlert{appName.value_or(std::string()), std::move(*message)};
    }
  }
  if (const nlohmann::json* badge = member(*aps, "badge")) {
    decision.badge = badgeNumber(*badge);
  }
  if (const nlohmann::json* sound = member(*aps, "sound")) {
    decision.soundFile = findSound(*sound, soundsFolder);
  }
  return decision;
}

}  // namespace farrowcast
