/*
 * Builds the share text by trimming the title and setting it between fixed words and the site
 * address.
 */
#include "screens/ShareText.h"

#include "platform/Utf8.h"

namespace farrowcast {

std::string ShareText::compose(std::string_view title, std::string_view showSiteAddress) {
  constexpr std::string_view kBefore = "Listening to Farrowcast ";
  constexpr std::string_view kAfter = ", ";
  const std::string_view bare = trimmedOfUnicodeSpace(title);
  std::string text;
  // Reserving the exact total lets the four appends fit one allocation; a title of "  Ep 1 " gives
  // "Listening to Farrowcast Ep 1, " followed by the address.
  text.reserve(kBefore.size() + bare.size() + kAfter.size() + showSiteAddress.size());
  text.append(kBefore).append(bare).append(kAfter).append(showSiteAddress);
  return text;
}

}  // namespace farrowcast
