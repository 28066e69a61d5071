#include "app/desktop/LauncherEntryBadge.h"

#include <QDBusMessage>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

namespace farrowcast {

LauncherEntryBadge::LauncherEntryBadge(IconBadge& kept, QDBusConnection bus, QObject* parent)
    : QObject(parent), kept_(kept), bus_(std::move(bus)) {}

std::int64_t LauncherEntryBadge::badgeNumber() const {
  return kept_.badgeNumber();
}

void LauncherEntryBadge::setBadgeNumber(std::int64_t number) {
  kept_.setBadgeNumber(number);
  // What is shown is the number kept when the event loop gets to it: changes from several threads may
  // arrive here in another order than they were kept, and the last one shown must be the one kept.
  QMetaObject::invokeMethod(this, [this] {
    const std::int64_t current = badgeNumber();
    publish(current);
    emit badgeNumberChanged(current);
  });
}

void LauncherEntryBadge::publish() {
  publish(badgeNumber());
}

void LauncherEntryBadge::publish(std::int64_t number) {
  if (!bus_.isConnected()) {
    return;
  }
  QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                   QString::fromLatin1(kInterface), QStringLiteral("Update"));
  const QVariantMap properties{{QStringLiteral("count"), QVariant::fromValue<qint64>(number)},
                               {QStringLiteral("count-visible"), number > 0}};
  update << QString::fromLatin1(kAppUri) << properties;
  bus_.send(update);
}

QString LauncherEntryBadge::titleWithBadge(const QString& title, std::int64_t number) {
  return number > 0 ? QStringLiteral("%1 (%2)").arg(title).arg(number) : title;
}

void showBadgeInWindowTitle(LauncherEntryBadge& badge, QWidget& window, const QString& title) {
  window.setWindowTitle(LauncherEntryBadge::titleWithBadge(title, badge.badgeNumber()));
  QPointer<QWidget> target(&window);
  QObject::connect(&badge, &LauncherEntryBadge::badgeNumberChanged, &window, [target, title](qint64 number) {
    if (target) {
      target->setWindowTitle(LauncherEntryBadge::titleWithBadge(title, number));
    }
  });
}

}  // namespace farrowcast
