#pragma once

#include <QUrl>

namespace farrowcast {

// Which addresses a web view deals in. It loads web addresses itself; of the rest, a page may hand only
// mail addresses to the desktop: a podcast's page has no business opening ssh:, smb:, file: or a
// program's own scheme.
class PageAddress final {
 public:
  PageAddress() = delete;

  // http or https with a host.
  static bool isWeb(const QUrl& url);
  // A web or mailto: address, which the desktop may be asked to open.
  static bool mayLeaveApp(const QUrl& url);
};

}  // namespace farrowcast
