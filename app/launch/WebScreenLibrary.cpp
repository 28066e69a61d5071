/*
 * Finds and loads the web screens' plugin on the first factory call and caches the outcome: a
 * factory pointer on success, failed_ otherwise, so later calls answer at once without touching
 * the disk or the log.
 */
#include "app/launch/WebScreenLibrary.h"

#include <QDir>
#include <QFileInfo>

#include "app/desktop/PluginFolders.h"
#include "platform/Log.h"
#include "platform/LogText.h"
#include "screens/WebScreenFactory.h"

namespace farrowcast {

// The folders are searched in the order given.
WebScreenLibrary::WebScreenLibrary(Log& log, QStringList folders) : log_(log), folders_(std::move(folders)) {
  // Every symbol now, so that a library that does not fit this binary fails here, with a reason, rather
  // than later in a screen.
  loader_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
}

QStringList WebScreenLibrary::defaultFolders() {
  return pluginFolders();
}

WebScreenFactory* WebScreenLibrary::factory() {
  // Either outcome is final: a loaded factory is returned again, a failure returns null without
  // another try.
  if (factory_ != nullptr || failed_) {
    return factory_;
  }
  QString path;
  // The first folder holding the file wins; later ones are not looked at.
  for (const QString& folder : folders_) {
    const QFileInfo candidate(QDir(folder), fileName());
    if (candidate.exists()) {
      path = candidate.absoluteFilePath();
      break;
    }
  }
  QString reason;
  if (path.isEmpty()) {
    // e.g. "not found in /a, /b" for folders /a and /b.
    reason = QStringLiteral("not found in ") + folders_.join(QStringLiteral(", "));
  } else {
    loader_.setFileName(path);
    if (QObject* instance = loader_.instance()) {
      // Null when the plugin's root object is not a WebScreenFactory.
      factory_ = qobject_cast<WebScreenFactory*>(instance);
      if (factory_ == nullptr) {
        reason = path + QStringLiteral(": not the web screens' library");
      }
    } else {
      reason = loader_.errorString();
    }
  }
  // Covers all three failures: not found, not loadable, wrong library.
  if (factory_ == nullptr) {
    failed_ = true;
    log_.write("Could not load the web screens (" + fileName().toStdString() +
               "): " + LogText::escaped(reason.toStdString()));
  }
  return factory_;
}

}  // namespace farrowcast
