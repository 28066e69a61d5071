#pragma once

#include <QDBusAbstractAdaptor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace farrowcast {

// The application face of the desktop's media controls (org.mpris.MediaPlayer2): who plays, and a way
// to bring the player's window forward. The app is not quit from outside.
class MprisApplicationAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  // player is the screen whose window Raise brings forward; the adaptor belongs to owner.
  MprisApplicationAdaptor(QObject* owner, QWidget* player);
  ~MprisApplicationAdaptor() override;

  bool canQuit() const { return false; }
  bool canRaise() const { return true; }
  bool hasTrackList() const { return false; }
  QString identity() const { return QStringLiteral("Farrowcast"); }
  QString desktopEntry() const { return QStringLiteral("org.farrowcast.Farrowcast"); }
  QStringList supportedUriSchemes() const { return {}; }
  QStringList supportedMimeTypes() const { return {}; }

 public slots:
  void Raise();
  void Quit() {}

 private:
  QPointer<QWidget> player_;
};

}  // namespace farrowcast
