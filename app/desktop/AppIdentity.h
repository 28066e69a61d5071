#pragma once

#include <QtGlobal>

namespace farrowcast {

// The names the desktop knows the app by. The process takes them at set-up; the desktop services that
// publish them (the launcher entry, notifications, the instance channel's folder) read them from here.
struct AppIdentity {
  AppIdentity() = delete;

  // The application name, and with no organisation level the name of the app's XDG folders.
  static constexpr const char* kName = "Farrowcast";
  // The launcher entry's id, the file name of org.farrowcast.Farrowcast.desktop without its extension.
  static constexpr const char* kDesktopId = "org.farrowcast.Farrowcast";
  // The launcher entry as the launcher-entry protocol names it.
  static constexpr const char* kDesktopUri = "application://org.farrowcast.Farrowcast.desktop";
  // The main window's title (translated in the "AppIdentity" context); the icon badge's number follows it.
  static constexpr const char* kWindowTitle = QT_TRANSLATE_NOOP("AppIdentity", "Farrowcast");
  // The window icon, built into the app.
  static constexpr const char* kIconResource = ":/app/org.farrowcast.Farrowcast.svg";
};

}  // namespace farrowcast
