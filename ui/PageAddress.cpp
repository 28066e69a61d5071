/*
 * An address is web when it is valid, has a scheme WebAddress accepts and has a non-empty host;
 * mailto may leave as well.
 */
#include "ui/PageAddress.h"

#include "platform/WebAddress.h"

namespace farrowcast {

bool PageAddress::isWeb(const QUrl& url) {
  return url.isValid() && WebAddress::isWebScheme(url.scheme().toStdString()) && !url.host().isEmpty();
}

bool PageAddress::mayLeaveApp(const QUrl& url) {
  return isWeb(url) || (url.isValid() && url.scheme() == QLatin1String("mailto"));
}

}  // namespace farrowcast
