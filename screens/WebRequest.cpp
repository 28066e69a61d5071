/*
 * Trims, escapes and strictly parses an address; any parse failure yields an empty QUrl, not a
 * partly valid one.
 */
#include "screens/WebRequest.h"

#include "platform/UrlEscaping.h"

namespace farrowcast {

QUrl webRequestUrl(std::string_view address) {
  const std::string escaped = UrlEscaping::addPercentEscapes(UrlEscaping::trimEnds(address));
  QUrl url(QString::fromStdString(escaped), QUrl::StrictMode);
  return url.isValid() ? url : QUrl();
}

}  // namespace farrowcast
