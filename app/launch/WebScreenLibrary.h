#pragma once

#include <QPluginLoader>
#include <QStringList>

namespace farrowcast {

class Log;
class WebScreenFactory;

// The web screens' library (farrowcast-web), loaded the first time a web screen is asked for: the web
// engine and everything it pulls in come into the process then, never at launch. The library is looked
// for in folders, in order; a library that cannot be loaded is reported once to the log and not tried
// again.
class WebScreenLibrary final {
 public:
  WebScreenLibrary(Log& log, QStringList folders);
  WebScreenLibrary(const WebScreenLibrary&) = delete;
  WebScreenLibrary& operator=(const WebScreenLibrary&) = delete;

  // Beside the executable (a build tree), then the install tree's <libdir>/farrowcast.
  static QStringList defaultFolders();
  static QString fileName() { return QStringLiteral("farrowcast-web.so"); }

  // Loads the library when it has not been loaded; null when it cannot be.
  WebScreenFactory* factory();
  bool isLoaded() const { return factory_ != nullptr; }

 private:
  Log& log_;
  QStringList folders_;
  QPluginLoader loader_;
  WebScreenFactory* factory_ = nullptr;
  bool failed_ = false;
};

}  // namespace farrowcast
