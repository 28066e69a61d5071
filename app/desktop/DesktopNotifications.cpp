/*
 * Sends one Notify call to the desktop notification service on the given bus, tagged with the
 * launcher entry, and reports only whether the message could be sent.
 */
#include "app/desktop/DesktopNotifications.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace farrowcast {

DesktopNotifications::DesktopNotifications(QDBusConnection bus) : bus_(std::move(bus)) {}

bool DesktopNotifications::notify(const QString& appName, const QString& summary, const QString& body) {
  if (!bus_.isConnected()) {
    return false;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kService), QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry)}};
  // The body is shown as plain text: a push's text is not markup of ours.
  QString plainBody = body.toHtmlEscaped();
  // Following the notification specification, replaces-id 0 asks for a new notification, the empty
  // list means no actions, and -1 lets the server choose the timeout.
  call << appName << quint32(0) << QString::fromLatin1(kDesktopEntry) << summary << plainBody << QStringList()
       << hints << qint32(-1);
  call.setAutoStartService(true);
  return bus_.send(call);
}

}  // namespace farrowcast
