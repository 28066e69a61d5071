#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/PreferredLanguages.h"

namespace farrowcast {

// The languages of the process environment: the entries of LANGUAGE, then the locale that messages are
// shown in (the first set of LC_ALL, LC_MESSAGES, LANG). "C" and "POSIX" name no language.
class EnvironmentPreferredLanguages final : public PreferredLanguages {
 public:
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

  // Reads the real environment unless given another lookup.
  explicit EnvironmentPreferredLanguages(Lookup lookup = {});

  std::vector<std::string> preferredLanguages() const override;

  // "de_DE.UTF-8" → "de-DE"; nothing for "C", "POSIX" or a name that is not a language.
  static std::optional<std::string> languageTag(std::string_view localeName);

 private:
  Lookup lookup_;
};

}  // namespace farrowcast
