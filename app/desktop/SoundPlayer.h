#pragma once

#include <QObject>
#include <QUrl>
#include <QtPlugin>

namespace farrowcast {

// Plays the sounds of pushes. It lives in a plugin of its own (app/desktop/soundplayer), so that the
// multimedia libraries load with the first sound rather than at every launch, where the first paint has no
// use for them.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Each sound has its own player, a child of owner, gone once it has played (or could not) or with owner,
  // so several may overlap and none outlives the app's objects.
  virtual void playEffect(const QUrl& source, QObject* owner) = 0;  // WAV
  virtual void playMedia(const QUrl& source, QObject* owner) = 0;   // other formats
};

}  // namespace farrowcast

#define FARROWCAST_SOUND_PLAYER_IID "org.farrowcast.Farrowcast.SoundPlayer/1"
Q_DECLARE_INTERFACE(farrowcast::SoundPlayer, FARROWCAST_SOUND_PLAYER_IID)
