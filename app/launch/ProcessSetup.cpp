#include "app/launch/ProcessSetup.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>

#include "app/desktop/AppIdentity.h"
#include "farrowcast/BuildSettings.h"
#include "screens/ListFace.h"

namespace farrowcast {

void ProcessSetup::beforeApplication() {
  // The web engine's sandbox cannot run as root; everyone else keeps it.
  if (::geteuid() == 0) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // The web engine, loaded with the first web screen, needs the shared contexts from the start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void ProcessSetup::afterApplication() {
  // No organisation name: the folders are exactly $XDG_*_HOME/Farrowcast.
  QCoreApplication::setApplicationName(QString::fromLatin1(AppIdentity::kName));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(build::kProjectVersion));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(AppIdentity::kDesktopId));
  QApplication::setWindowIcon(QIcon(QString::fromLatin1(AppIdentity::kIconResource)));
  // The libraries' own resources (icons, the banner's artwork, sounds) are linked in and registered by
  // themselves; the list's stand-in face has to be added to the application's fonts.
  ListFace::registerStandIn();
}

}  // namespace farrowcast
