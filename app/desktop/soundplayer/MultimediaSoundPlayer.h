#pragma once

#include <QObject>

#include "app/desktop/SoundPlayer.h"

namespace farrowcast {

// The sound player on Qt Multimedia: WAV through QSoundEffect, other formats through QMediaPlayer.
class MultimediaSoundPlayer final : public QObject, public SoundPlayer {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID FARROWCAST_SOUND_PLAYER_IID)
  Q_INTERFACES(farrowcast::SoundPlayer)

 public:
  void playEffect(const QUrl& source, QObject* owner) override;
  void playMedia(const QUrl& source, QObject* owner) override;
};

}  // namespace farrowcast
