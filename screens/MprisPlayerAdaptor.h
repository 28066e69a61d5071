#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

#include "screens/MediaTrack.h"

namespace farrowcast {

class PageMediaElement;

// The player face of the desktop's media controls (org.mpris.MediaPlayer2.Player) over a page's media
// element: one track, at the normal rate, no list to go through. Positions are in microseconds.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ rate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canPlay)
  Q_PROPERTY(bool CanPause READ canPause)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  // element and track outlive the adaptor, which belongs to owner.
  MprisPlayerAdaptor(QObject* owner, PageMediaElement& element, const MediaTrack& track);
  ~MprisPlayerAdaptor() override;

  QString playbackStatus() const;
  double rate() const { return 1.0; }
  QVariantMap metadata() const;
  double volume() const { return 1.0; }
  qlonglong position() const;
  bool canGoNext() const { return false; }
  bool canGoPrevious() const { return false; }
  bool canPlay() const;
  bool canPause() const;
  bool canSeek() const;
  bool canControl() const { return true; }

 public slots:
  void Next() {}
  void Previous() {}
  void Pause();
  void PlayPause();
  void Stop();
  void Play();
  // Moves by Offset; past the end it does nothing (there is no next track), before the start it starts over.
  void Seek(qlonglong Offset);
  // Ignored for another track or a position outside the track.
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
  void OpenUri(const QString&) {}

 signals:
  void Seeked(qlonglong Position);

 private:
  PageMediaElement& element_;
  const MediaTrack& track_;
};

}  // namespace farrowcast
