/*
 * Builds the hosts screen's version line and profile addresses by filling each format's single
 * slot; an absent version fills it with nothing.
 */
#include "screens/HostsTexts.h"

#include "screens/FormatText.h"

namespace farrowcast {

std::string versionLine(const std::optional<std::string>& version) {
  return formatText(kVersionLineFormat, version.value_or(""));
}

std::string profileAddress(std::string_view screenName) {
  return formatText(kProfileAddressFormat, screenName);
}

}  // namespace farrowcast
