/*
 * Runs the process from Qt set-up to the event loop. Each early return carries the exit status: a
 * help, version or usage answer, a --notify hand-over, a hand-over to a running instance, or 128
 * plus the signal when the first window is cancelled.
 */
#include "app/launch/AppLaunch.h"

#include <QApplication>

#include "app/desktop/AppIdentity.h"
#include "app/desktop/SingleInstance.h"
#include "app/desktop/TerminationSignals.h"
#include "app/launch/AppFolders.h"
#include "app/launch/FirstWindow.h"
#include "app/launch/LaunchOptions.h"
#include "app/launch/LaunchSettings.h"
#include "app/launch/LifecycleHooks.h"
#include "app/launch/NotifyCommand.h"
#include "app/launch/ProcessSetup.h"
#include "app/launch/ServiceGraph.h"
#include "platform/StderrLog.h"
#include "ui/DeviceIdiom.h"
#include "ui/MainWindow.h"

namespace farrowcast {

int runApplication(int argc, char** argv, const LaunchSettings& settings) {
  ProcessSetup::beforeApplication();
  QApplication process(argc, argv);
  ProcessSetup::afterApplication();

  const auto parsed = LaunchOptions::parse(QCoreApplication::arguments());
  if (const auto* answer = std::get_if<LaunchOptions::Answer>(&parsed)) {
    return LaunchOptions::print(*answer);
  }
  const auto& options = std::get<LaunchOptions>(parsed);
  if (options.notifySource) {  // reaches here only beside Qt's own options
    return runNotifyCommand(*options.notifySource, InstanceChannel::defaultFolder());
  }
  DeviceIdiom::setCurrent(options.idiom);

  // Installed before the single-instance claim and the feed read, so a signal during either is
  // recorded and FirstWindow can see it.
  TerminationSignals terminationSignals;
  StderrLog log("farrowcast");
  SingleInstance instance;
  if (const auto status = instance.handOverToRunningInstance(log)) {
    return *status;
  }

  const AppFolders folders = AppFolders::fromStandardPaths();
  ServiceGraph services(settings, folders, log);
  // Pushes from later starts go into the service graph's push delivery. This is set before the
  // launch sequence and the first window, whose splash lets events through.
  instance.setPushReceiver([&services](const nlohmann::json& payload) { services.push().deliver(payload); });
  services.finishLaunching();

  FirstWindow first(settings, options, {log, services.openService(), services.appInformation()},
                    folders.cache);
  if (!first.open(folders.config)) {
    // open fails only when a signal came: SIGINT (2) gives 130, SIGTERM (15) gives 143.
    return 128 + TerminationSignals::pending();
  }
  const QString title = QCoreApplication::translate("AppIdentity", AppIdentity::kWindowTitle);
  // Push delivery and the raise handler get the window only once it exists and is shown.
  services.push().setMainWindow(&first.window(), title);
  instance.setMainWindow(&first.window());

  connectLifecycleHooks(process, terminationSignals, first.window(), folders.config, services.application());
  return QApplication::exec();
}

}  // namespace farrowcast
