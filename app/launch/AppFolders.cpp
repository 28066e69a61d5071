/*
 * Resolves the app's data, config and cache folders from Qt's writable standard locations.
 */
#include "app/launch/AppFolders.h"

#include <QStandardPaths>

namespace farrowcast {
namespace {

std::filesystem::path pathOf(QStandardPaths::StandardLocation location) {
  // When Qt cannot determine a location, its empty string becomes an empty path.
  return std::filesystem::path(QStandardPaths::writableLocation(location).toStdString());
}

}  // namespace

AppFolders AppFolders::fromStandardPaths() {
  return {pathOf(QStandardPaths::AppDataLocation), pathOf(QStandardPaths::AppConfigLocation),
          pathOf(QStandardPaths::CacheLocation)};
}

}  // namespace farrowcast
