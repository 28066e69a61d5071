/*
 * Finds the current zone name by trying TZ, then the /etc/localtime symlink, then the first line
 * of /etc/timezone. Each source is normalised through zoneNameFromSetting and accepted only when
 * ICU resolves it to a real zone. When none passes, ICU's host detection answers, and an empty
 * string means even that found nothing.
 */
#include "platform/IcuSystemTimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include <unistd.h>

namespace farrowcast {
namespace {

bool icuKnows(const std::string& name) {
  if (name.empty())
    return false;
  const std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
  // createTimeZone gives the unknown zone rather than null for an ID it cannot resolve, so both
  // cases are checked.
  return zone && *zone != icu::TimeZone::getUnknown();
}

std::optional<std::string> readLink(const char* path) {
  std::array<char, 4096> target{};
  // One byte is held back from readlink, which writes no terminator; the returned length sets the
  // string's size.
  const ssize_t length = ::readlink(path, target.data(), target.size() - 1);
  if (length <= 0)
    return std::nullopt;
  return std::string(target.data(), static_cast<std::size_t>(length));
}

std::optional<std::string> readFirstLine(const char* path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line))
    return std::nullopt;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
    line.pop_back();
  return line;
}

std::string hostDetected() {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  if (!zone || *zone == icu::TimeZone::getUnknown())
    return {};
  icu::UnicodeString id;
  zone->getID(id);
  std::string name;
  id.toUTF8String(name);
  return name;
}

}  // namespace

std::string IcuSystemTimeZone::zoneNameFromSetting(std::string setting) {
  if (setting.starts_with(':'))
    setting.erase(0, 1);
  constexpr std::string_view kZoneInfo = "zoneinfo/";
  if (const auto at = setting.rfind(kZoneInfo); at != std::string::npos)
    setting.erase(0, at + kZoneInfo.size());
  for (std::string_view variant : {"posix/", "right/"}) {
    // The prefixes are tried in turn, so "right/Europe/Paris" gives "Europe/Paris" and
    // "posix/right/X" loses both prefixes.
    if (setting.starts_with(variant))
      setting.erase(0, variant.size());
  }
  return setting;
}

std::string IcuSystemTimeZone::currentZoneName() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    // When TZ is set and non-empty it is the only source tried before host detection; an unknown
    // TZ does not fall back to the files.
    const std::string name = zoneNameFromSetting(tz);
    if (icuKnows(name))
      return name;
  } else {
    if (const auto link = readLink("/etc/localtime")) {
      const std::string name = zoneNameFromSetting(*link);
      if (icuKnows(name))
        return name;
    }
    if (const auto line = readFirstLine("/etc/timezone")) {
      const std::string name = zoneNameFromSetting(*line);
      if (icuKnows(name))
        return name;
    }
  }
  return hostDetected();
}

}  // namespace farrowcast
