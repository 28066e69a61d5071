/*
 * Keeps the main window's geometry under one key in an INI file in the configuration folder:
 * restore reads it back or falls back to a default size, and save makes the folder before writing.
 */
#include "app/WindowGeometry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace farrowcast {
namespace {

constexpr const char* kKey = "mainWindow/geometry";

}  // namespace

WindowGeometry::WindowGeometry(QString configFolder) : file_(QDir(configFolder).filePath(kFileName)) {}

void WindowGeometry::restore(QWidget& window, QSize defaultSize) const {
  const QSettings settings(file_, QSettings::IniFormat);
  // A missing key gives an empty byte array, which restoreGeometry rejects, so a first launch also
  // gets the default size.
  if (!window.restoreGeometry(settings.value(kKey).toByteArray())) {
    window.resize(defaultSize);
  }
}

bool WindowGeometry::save(const QWidget& window) const {
  if (!QDir().mkpath(QFileInfo(file_).path())) {
    return false;
  }
  QSettings settings(file_, QSettings::IniFormat);
  settings.setValue(kKey, window.saveGeometry());
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace farrowcast
