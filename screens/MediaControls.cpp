/*
 * Publishes the player's page on the session bus under the MPRIS name. The constructor makes a
 * PageMediaElement that reads the page's media element, hangs the application and player adaptors
 * on this object, and registers the object path and then the service name, taking the path over
 * from any earlier player. After that, each change the element reports goes through announce,
 * which compares the state with what the bus was last told and sends one PropertiesChanged signal
 * with only the differences. The destructor gives up path and name only while this object still
 * holds the path, so an older player that ends leaves a newer one published.
 */
#include "screens/MediaControls.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QWebEnginePage>

#include "platform/Log.h"
#include "screens/MprisApplicationAdaptor.h"
#include "screens/MprisPlayerAdaptor.h"
#include "screens/PageMediaElement.h"

namespace farrowcast {

namespace {

QString path() {
  return QString::fromLatin1(MediaControls::kObjectPath);
}

QString serviceName() {
  return QString::fromLatin1(MediaControls::kServiceName);
}

}  // namespace

MediaControls::MediaControls(QWebEnginePage& page, QWidget* player, Log& log, MediaTrack track)
    : track_(std::move(track)) {
  // With no session bus, element_ and player_ stay null, published_ stays false and announce is
  // never connected, so nothing later touches them.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    log.write("Media controls: no session bus, the player is not on the desktop's media controls\n");
    return;
  }
  element_ = new PageMediaElement(page, this);
  // This adaptor is parented to this object and exported with it; no field keeps it.
  new MprisApplicationAdaptor(this, player);
  player_ = new MprisPlayerAdaptor(this, *element_, track_);
  // An earlier player's object at the path is unregistered so this one can take it over; that
  // player's announce and destructor then see they no longer hold the path.
  if (QObject* earlier = bus.objectRegisteredAt(path()); earlier != nullptr && earlier != this) {
    bus.unregisterObject(path());
  }
  // ExportAdaptors puts both adaptors' properties and slots on this single object path.
  if (!bus.registerObject(path(), this, QDBusConnection::ExportAdaptors)) {
    log.write("Media controls: the player's object could not be registered on the session bus\n");
    return;
  }
  // If the name cannot be had, the path is freed again so no half-published player is left on the
  // bus.
  if (!bus.registerService(serviceName())) {
    bus.unregisterObject(path());
    log.write("Media controls: the name " + std::string(kServiceName) + " is taken on the session bus\n");
    return;
  }
  published_ = true;
  // status_ starts from the current state so the first announce reports only real changes;
  // length_, present_ and seekable_ start from their defaults.
  status_ = player_->playbackStatus();
  connect(element_, &PageMediaElement::changed, this, &MediaControls::announce);
}

MediaControls::~MediaControls() {
  if (!published_) {
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Comparing with this keeps the path and name of a newer player that took them over.
  if (bus.objectRegisteredAt(path()) == this) {
    bus.unregisterObject(path());
    bus.unregisterService(serviceName());
  }
}

void MediaControls::announce() {
  if (QDBusConnection::sessionBus().objectRegisteredAt(path()) != this) {
    return;  // a newer player has the name
  }
  QVariantMap changed;
  if (const QString status = player_->playbackStatus(); status != status_) {
    status_ = status;
    changed.insert(QStringLiteral("PlaybackStatus"), status);
  }
  // Both sides are optionals, so a length appearing or vanishing also counts; Metadata carries
  // mpris:length only when a length is known.
  if (element_->length() != length_) {
    length_ = element_->length();
    changed.insert(QStringLiteral("Metadata"), player_->metadata());
  }
  if (element_->present() != present_) {
    present_ = element_->present();
    // CanPlay and CanPause both follow the presence flag, so they always change together.
    changed.insert(QStringLiteral("CanPlay"), present_);
    changed.insert(QStringLiteral("CanPause"), present_);
  }
  if (element_->seekable() != seekable_) {
    seekable_ = element_->seekable();
    changed.insert(QStringLiteral("CanSeek"), seekable_);
  }
  // An unchanged state sends no signal at all.
  if (changed.isEmpty()) {
    return;
  }
  QDBusMessage signal = QDBusMessage::createSignal(path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // PropertiesChanged takes the interface name, the changed values and a list of invalidated
  // names, here always empty.
  signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

void MediaControls::keepEngineOffTheBus() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  constexpr char kFlag[] = "--disable-features=HardwareMediaKeyHandling";
  // A second call finds the flag and changes nothing.
  if (flags.contains(kFlag)) {
    return;
  }
  // Flags already set are kept: "--foo" becomes "--foo
  // --disable-features=HardwareMediaKeyHandling".
  if (!flags.isEmpty()) {
    flags.append(' ');
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.append(kFlag));
}

}  // namespace farrowcast
