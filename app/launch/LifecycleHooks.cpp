/*
 * Wires process-level signals to the window and the delegate; the lambdas capture the window and
 * application by reference, and the window is the connections' context, so they stop once it is
 * gone.
 */
#include "app/launch/LifecycleHooks.h"

#include <QApplication>

#include "app/delegate/DesktopApplication.h"
#include "app/desktop/TerminationSignals.h"
#include "app/launch/WindowGeometry.h"
#include "ui/MainWindow.h"

namespace farrowcast {

void connectLifecycleHooks(QApplication& process, TerminationSignals& terminationSignals, MainWindow& window,
                           std::filesystem::path configFolder, DesktopApplication& application) {
  QObject::connect(&terminationSignals, &TerminationSignals::received, &process, &QCoreApplication::quit);
  // The geometry is saved before the delegate is told the app ends.
  QObject::connect(&process, &QCoreApplication::aboutToQuit, &window,
                   [&window, &application, configFolder = std::move(configFolder)] {
                     WindowGeometry(configFolder).save(window);
                     application.terminate();
                   });
  QObject::connect(
      &process, &QGuiApplication::applicationStateChanged, &window,
      [&application](Qt::ApplicationState state) { application.setActive(state == Qt::ApplicationActive); });
}

}  // namespace farrowcast
