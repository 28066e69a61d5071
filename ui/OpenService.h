#pragma once

#include <QUrl>

namespace farrowcast {

// Hands addresses to the desktop: one rule for every scheme. An address can be opened when the desktop has
// a handler registered for its scheme; opening starts that handler and does not wait for it. Screens reach
// it through this interface so that tests can stand in for the desktop.
class OpenService {
 public:
  virtual ~OpenService() = default;
  // Whether a handler is registered for the address's scheme. An invalid address cannot be opened.
  virtual bool canOpenUrl(const QUrl& url) const = 0;
  // Starts the handler with the address; false when the address cannot be opened or nothing started.
  virtual bool openUrl(const QUrl& url) = 0;
};

}  // namespace farrowcast
