/*
 * Maps the MPRIS player interface onto a PageMediaElement: property reads turn the element's last
 * reported state into bus values, and the control slots pass straight on as page commands. Seeks
 * the element reports come back out as the Seeked signal, in microseconds.
 */
#include "screens/MprisPlayerAdaptor.h"

#include "screens/PageMediaElement.h"

namespace farrowcast {

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* owner, PageMediaElement& element, const MediaTrack& track)
    : QDBusAbstractAdaptor(owner), element_(element), track_(track) {
  // The element's seeked signal becomes the bus Seeked signal, with microseconds as a plain
  // integer.
  connect(&element_, &PageMediaElement::seeked, this,
          [this](std::chrono::microseconds at) { emit Seeked(static_cast<qlonglong>(at.count())); });
}

MprisPlayerAdaptor::~MprisPlayerAdaptor() = default;

QString MprisPlayerAdaptor::playbackStatus() const {
  // Stopped, and any status outside the switch, fall through to "Stopped".
  switch (element_.status()) {
    case PageMediaElement::Status::Playing:
      return QStringLiteral("Playing");
    case PageMediaElement::Status::Paused:
      return QStringLiteral("Paused");
    case PageMediaElement::Status::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

QVariantMap MprisPlayerAdaptor::metadata() const {
  return track_.metadata(element_.length());
}

qlonglong MprisPlayerAdaptor::position() const {
  return static_cast<qlonglong>(element_.position().count());
}

bool MprisPlayerAdaptor::canPlay() const {
  return element_.present();
}

bool MprisPlayerAdaptor::canPause() const {
  return element_.present();
}

bool MprisPlayerAdaptor::canSeek() const {
  return element_.seekable();
}

void MprisPlayerAdaptor::Pause() {
  element_.pause();
}

void MprisPlayerAdaptor::PlayPause() {
  element_.playPause();
}

void MprisPlayerAdaptor::Stop() {
  element_.stop();
}

void MprisPlayerAdaptor::Play() {
  element_.play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
  // Seek is dropped while the element cannot seek; the page script handles the start and end
  // limits.
  if (canSeek()) {
    element_.seekBy(std::chrono::microseconds(Offset));
  }
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
  const std::optional<std::chrono::microseconds> length = element_.length();
  // For a 60 s track (60000000 µs), Position 60000000 is accepted, while 60000001 or -1 is
  // ignored, as is any position while the length is still unknown.
  if (!canSeek() || TrackId != track_.trackId() || Position < 0 || !length || Position > length->count()) {
    return;
  }
  element_.seekTo(std::chrono::microseconds(Position));
}

}  // namespace farrowcast
