#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "app/desktop/AppIdentity.h"
#include "platform/IconBadge.h"

namespace farrowcast {

// The app icon's badge on the desktop: kept by the given badge (which persists it), and published on the
// session bus as a launcher entry update, which docks and panels show on the app's icon. Changes reach
// the main thread's listeners through badgeNumberChanged (the window title shows the number).
class LauncherEntryBadge final : public QObject, public IconBadge {
  Q_OBJECT

 public:
  static constexpr const char* kAppUri = AppIdentity::kDesktopUri;
  static constexpr const char* kObjectPath = "/org/farrowcast/Farrowcast/LauncherEntry";
  static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

  // `kept` outlives this. Without a connected bus the number is only kept and shown in the title.
  LauncherEntryBadge(IconBadge& kept, QDBusConnection bus, QObject* parent = nullptr);

  std::int64_t badgeNumber() const override;
  // Safe from any thread; publishing and the signal happen on this object's thread.
  void setBadgeNumber(std::int64_t number) override;

  // Sends the current number again (at start, so the icon shows a badge kept from earlier runs).
  void publish();

  // "Farrowcast (3)"; the bare title when the number is 0.
  static QString titleWithBadge(const QString& title, std::int64_t number);

 signals:
  void badgeNumberChanged(qint64 number);

 private:
  void publish(std::int64_t number);

  IconBadge& kept_;
  QDBusConnection bus_;
};

// Keeps the window's title as `title` followed by the badge, now and at every change.
void showBadgeInWindowTitle(LauncherEntryBadge& badge, QWidget& window, const QString& title);

}  // namespace farrowcast
