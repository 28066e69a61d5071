#pragma once

#include <string>
#include <string_view>

namespace farrowcast {

// The text an episode is shared with: "Listening to Farrowcast %@, " with the title, trimmed of white space
// and line ends at both ends, in place of %@, and the show's site address appended. UTF-8 in and out.
class ShareText final {
 public:
  ShareText() = delete;

  static std::string compose(std::string_view title, std::string_view showSiteAddress);
};

}  // namespace farrowcast
