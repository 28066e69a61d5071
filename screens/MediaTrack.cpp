#include "screens/MediaTrack.h"

#include <QCryptographicHash>

namespace farrowcast {

QDBusObjectPath MediaTrack::trackId() const {
  // An object path allows letters, digits and underscores only; a digest of the address is made of those.
  const QByteArray digest = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex();
  return QDBusObjectPath(QStringLiteral("/org/farrowcast/Farrowcast/episode/") + QString::fromLatin1(digest));
}

QVariantMap MediaTrack::metadata(std::optional<std::chrono::microseconds> length) const {
  QVariantMap map{
      {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())},
      {QStringLiteral("xesam:title"), title},
      {QStringLiteral("xesam:url"), QString::fromLatin1(url.toEncoded())},
  };
  if (length) {
    map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(static_cast<qlonglong>(length->count())));
  }
  return map;
}

}  // namespace farrowcast
