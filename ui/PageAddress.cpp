#include "ui/PageAddress.h"

namespace farrowcast {

bool PageAddress::isWeb(const QUrl& url) {
  // QUrl keeps schemes in lower case.
  const QString scheme = url.scheme();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool PageAddress::mayLeaveApp(const QUrl& url) {
  return isWeb(url) || (url.isValid() && url.scheme() == QLatin1String("mailto"));
}

}  // namespace farrowcast
