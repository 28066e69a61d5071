#pragma once

#include <string>
#include <vector>

namespace farrowcast {

// The user's preferred languages as BCP 47 tags ("en-US", "fr"), most preferred first; may be empty.
class PreferredLanguages {
 public:
  virtual ~PreferredLanguages() = default;
  virtual std::vector<std::string> preferredLanguages() const = 0;
};

}  // namespace farrowcast
