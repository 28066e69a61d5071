/*
 * Plays each sound on its own Qt Multimedia object parented to the caller's owner. That object's
 * deletion is scheduled once playback stops or fails.
 */
#include "app/desktop/soundplayer/MultimediaSoundPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSoundEffect>

namespace farrowcast {

void MultimediaSoundPlayer::playEffect(const QUrl& source, QObject* owner) {
  auto* effect = new QSoundEffect(owner);
  effect->setSource(source);
  // Playing turning false means the effect has ended. deleteLater defers the deletion to the event
  // loop, because the effect is still emitting.
  connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
    if (!effect->isPlaying()) {
      effect->deleteLater();
    }
  });
  connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
    if (effect->status() == QSoundEffect::Error) {
      effect->deleteLater();
    }
  });
  effect->play();
}

void MultimediaSoundPlayer::playMedia(const QUrl& source, QObject* owner) {
  auto* player = new QMediaPlayer(owner);
  // The output is a child of the player, so it is deleted together with it.
  auto* output = new QAudioOutput(player);
  player->setAudioOutput(output);
  player->setSource(source);
  connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
      player->deleteLater();
    }
  });
  // An error ends playback too, so the player is removed then as well.
  connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
  player->play();
}

}  // namespace farrowcast
