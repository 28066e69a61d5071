/*
 * Turns the process's locale variables into a list of hyphenated language tags with no repeats.
 * preferredLanguages gathers the colon-separated LANGUAGE entries and the first non-empty value of
 * LC_ALL, LC_MESSAGES and LANG. languageTag then normalises each name and drops those that name no
 * language. The environment is read only through lookup_, so another lookup can take its place.
 */
#include "platform/EnvironmentPreferredLanguages.h"

#include <algorithm>
#include <cstdlib>

namespace farrowcast {
namespace {

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<std::string> fromProcessEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

}  // namespace

EnvironmentPreferredLanguages::EnvironmentPreferredLanguages(Lookup lookup)
    : lookup_(lookup ? std::move(lookup) : Lookup(fromProcessEnvironment)) {}

std::optional<std::string> EnvironmentPreferredLanguages::languageTag(std::string_view localeName) {
  // language[_territory][.codeset][@modifier]
  localeName = localeName.substr(0, localeName.find_first_of(".@"));
  if (localeName.empty() || localeName == "C" || localeName == "POSIX")
    return std::nullopt;

  std::string tag;
  bool first = true;
  while (true) {
    // Both _ and - separate parts, so "en_US" and "en-US" give the same tag.
    const auto end = localeName.find_first_of("_-");
    const std::string_view part = localeName.substr(0, end);
    // These tags go into a header line: letters and digits only.
    if (part.empty() || part.size() > 8 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return isAlpha(c) || isDigit(c); }))
      return std::nullopt;
    if (first) {
      // The first part is the language: at least two letters, with at most eight allowed by the
      // check above, lowercased.
      if (part.size() < 2 || !std::all_of(part.begin(), part.end(), isAlpha))
        return std::nullopt;
      std::transform(part.begin(), part.end(), std::back_inserter(tag), lower);
    } else {
      tag.push_back('-');
      // After the language, a two-letter part is upper-cased as a region, a four-letter part gets
      // only its first letter upper-cased as a script, and anything else is lowercased:
      // "zh_hant_tw" gives "zh-Hant-TW".
      const bool region = part.size() == 2 && std::all_of(part.begin(), part.end(), isAlpha);
      const bool script = part.size() == 4 && std::all_of(part.begin(), part.end(), isAlpha);
      for (std::size_t i = 0; i < part.size(); ++i)
        tag.push_back(region || (script && i == 0) ? upper(part[i]) : lower(part[i]));
    }
    first = false;
    if (end == std::string_view::npos)
      break;
    // After a trailing separator the next part is empty and is rejected, so "en_" gives no tag.
    localeName.remove_prefix(end + 1);
  }
  return tag;
}

std::vector<std::string> EnvironmentPreferredLanguages::preferredLanguages() const {
  std::vector<std::string> names;
  if (const auto list = lookup_("LANGUAGE")) {
    std::string_view rest = *list;
    // Empty entries, such as the middle one in "de::fr", stay in names and are dropped later by
    // languageTag.
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      names.emplace_back(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = lookup_(variable);
    // Only the first variable that is set and non-empty counts: with LC_ALL=C and LANG=de_DE, "C"
    // is taken and gives no tag, so LANG is never used.
    if (value && !value->empty()) {
      names.push_back(*value);
      break;
    }
  }

  std::vector<std::string> tags;
  for (const auto& name : names) {
    auto tag = languageTag(name);
    // Keeps the order in which tags are first seen and drops repeats, so LANGUAGE=de_DE:de-DE
    // yields a single "de-DE".
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end())
      tags.push_back(std::move(*tag));
  }
  return tags;
}

}  // namespace farrowcast
