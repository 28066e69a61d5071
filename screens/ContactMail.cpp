/*
 * Builds the support mail from the fixed subject and body format, with the build version, or
 * nothing, filling the body's one slot.
 */
#include "screens/ContactMail.h"

#include "screens/FormatText.h"

namespace farrowcast {
ContactMail ContactMail::compose(std::string recipient, const std::optional<std::string>& version) {
  return {std::move(recipient), std::string(kSubject), formatText(kBodyFormat, version.value_or(""))};
}

}  // namespace farrowcast
