#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

// The mail to the show that the list's "Mail" control composes.
struct ContactMail {
  static constexpr std::string_view kSubject = "Farrowcast Email";
  static constexpr std::string_view kBodyFormat =
      "<br/><br/><br/><br/><font size='-3'> iOS app version number: %@</font>";
  static constexpr std::string_view kLogLine = "mail support\n";

  std::string recipient;
  std::string subject;
  std::string htmlBody;

  // The mail with the build version in its footer; without a version the footer ends after its label.
  static ContactMail compose(std::string recipient, const std::optional<std::string>& version);

  bool operator==(const ContactMail&) const = default;
};

}  // namespace farrowcast
