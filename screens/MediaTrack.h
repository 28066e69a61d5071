#pragma once

#include <QDBusObjectPath>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace farrowcast {

// The episode a player plays, as the desktop's media controls name it.
struct MediaTrack {
  QString title;
  QUrl url;

  // The same address gives the same track identifier.
  QDBusObjectPath trackId() const;
  // "mpris:trackid", "xesam:title", "xesam:url", and "mpris:length" once the length is known.
  QVariantMap metadata(std::optional<std::chrono::microseconds> length) const;
};

}  // namespace farrowcast
