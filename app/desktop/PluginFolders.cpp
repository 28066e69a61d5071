/*
 * Lists three plugin folders in search order, from the binary's folder and two paths fixed at
 * build time.
 */
#include "app/desktop/PluginFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace farrowcast {

QStringList pluginFolders() {
  const QDir binary(QCoreApplication::applicationDirPath());
  return {binary.path(),
          QDir::cleanPath(binary.filePath(QStringLiteral(FARROWCAST_PLUGIN_FOLDER_FROM_BINARY))),
          QStringLiteral(FARROWCAST_BUILD_PLUGIN_DIR)};
}

}  // namespace farrowcast
