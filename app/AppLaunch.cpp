#include "app/AppLaunch.h"

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <memory>

#include "app/AppDelegate.h"
#include "app/AppFolders.h"
#include "app/AudioSession.h"
#include "app/DesktopPushBackend.h"
#include "app/DesktopPushServices.h"
#include "app/HouseAdSource.h"
#include "app/InstanceChannel.h"
#include "app/LaunchOptions.h"
#include "app/LaunchScreenshot.h"
#include "app/LaunchSettings.h"
#include "app/LaunchSplash.h"
#include "app/NotificationRegistrationService.h"
#include "app/NotifyCommand.h"
#include "app/Storyboard.h"
#include "app/TerminationSignals.h"
#include "app/WebScreenLibrary.h"
#include "app/WindowGeometry.h"
#include "backend/NetworkActivityIndicator.h"
#include "farrowcast/BuildSettings.h"
#include "platform/AppInformation.h"
#include "platform/EnvironmentPreferredLanguages.h"
#include "platform/FileIconBadge.h"
#include "platform/IcuSystemTimeZone.h"
#include "platform/LinuxDeviceInformation.h"
#include "platform/PrivateFolder.h"
#include "platform/RandomUuidGenerator.h"
#include "platform/StderrLog.h"
#include "platform/SystemClock.h"
#include "push/BackendClient.h"
#include "screens/ListFace.h"
#include "screens/MainTableViewController.h"
#include "screens/ScreenServices.h"
#include "ui/MainWindow.h"
#include "ui/NavigationController.h"
#include "ui/QtMainThread.h"
#include "ui/ScreenController.h"
#include "ui/TabBarController.h"
#include "ui/XdgOpenService.h"

namespace farrowcast {
namespace {

// A signal nobody has acted on this long after it came ends a blocked first read at once.
constexpr std::chrono::milliseconds kSignalGrace{500};

// The desktop has no status bar; the backend's traffic shows nowhere.
class NoNetworkActivityIndicator final : public NetworkActivityIndicator {
 public:
  void setNetworkActivityIndicatorVisible(bool) override {}
};

QSize defaultWindowSize(UserInterfaceIdiom idiom) {
  return idiom == UserInterfaceIdiom::Pad ? QSize(820, 1000) : QSize(420, 760);
}

// The screen the window opens on: the list.
ScreenController* firstScreen(const MainWindow& window) {
  const TabBarController* tabs = window.tabBarController();
  if (auto* stack = qobject_cast<NavigationController*>(tabs->widget(tabs->currentIndex()))) {
    return stack->topViewController();
  }
  return nullptr;
}

// Loads the first tab's screen (the list, which reads the feed) before the window shows, so that the read and
// the events the splash lets through run outside the window's show.
void loadFirstScreen(const MainWindow& window) {
  if (ScreenController* screen = firstScreen(window)) {
    screen->view();
  }
}

// `--screenshot`: the window with the list and its banner, saved a moment after it first shows; the app
// ends then.
std::unique_ptr<LaunchScreenshot> screenshotOnceShown(MainWindow& window, const QString& file) {
  const auto* list = qobject_cast<const MainTableViewController*>(firstScreen(window));
  auto screenshot =
      std::make_unique<LaunchScreenshot>(window, file, list != nullptr ? list->banner() : nullptr);
  QObject::connect(screenshot.get(), &LaunchScreenshot::finished, QCoreApplication::instance(),
                   [](bool saved) { QCoreApplication::exit(saved ? 0 : 1); });
  return screenshot;
}

}  // namespace

int runApplication(int argc, char** argv, const LaunchSettings& settings) {
  // The web engine's sandbox cannot run as root; everyone else keeps it.
  if (::geteuid() == 0) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // The web engine, loaded with the first web screen, needs the shared contexts from the start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  // No organisation name: the folders are exactly $XDG_*_HOME/Farrowcast.
  QCoreApplication::setApplicationName(QStringLiteral("Farrowcast"));
  QCoreApplication::setApplicationVersion(QLatin1String(build::kProjectVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.farrowcast.Farrowcast"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/org.farrowcast.Farrowcast.svg")));
  ListFace::registerStandIn();

  const auto parsed = LaunchOptions::parse(QCoreApplication::arguments());
  if (const auto* answer = std::get_if<LaunchOptions::Answer>(&parsed)) {
    return LaunchOptions::print(*answer);
  }
  const auto& options = std::get<LaunchOptions>(parsed);
  if (options.notifySource) {  // reaches here only beside Qt's own options
    return runNotifyCommand(*options.notifySource, InstanceChannel::defaultFolder());
  }
  DeviceIdiom::setCurrent(options.idiom);

  TerminationSignals terminationSignals;
  const AppFolders folders = AppFolders::fromStandardPaths();
  StderrLog log("farrowcast");

  QtMainThread mainThread;
  SystemClock clock;
  RandomUuidGenerator uuids;
  IcuSystemTimeZone timeZone;
  FileIconBadge iconBadge(PrivateFolder(folders.data), log);
  const AppInformation appInformation = AppInformation::forThisBuild();
  LinuxDeviceInformation device;
  EnvironmentPreferredLanguages languages;
  NoNetworkActivityIndicator indicator;
  DesktopPushServices push(iconBadge, QDBusConnection::sessionBus(),
                           {installedSoundsFolder(), appInformation.entry(AppInformation::kBundleName)});
  if (const auto status = push.handOverToRunningInstance(log)) {
    return *status;
  }

  BackendClient client({folders.data, clock, uuids, timeZone, push.iconBadge(), appInformation, log});
  DesktopPushBackend backend(client, {mainThread, indicator, device, languages}, settings.backend,
                             settings.transport);
  NotificationRegistrationService registration(mainThread, folders.data, settings.backend.isConfigured());
  DesktopAudioSession audioSession;
  AppDelegate delegate(
      {backend, audioSession, log, settings.backend.applicationId, settings.backend.clientKey});
  registration.setDelegate(&delegate);
  client.setNotificationPresenter(&push.presenter());
  backend.setPresenter(
      [&client](const nlohmann::json& payload) { client.presentIncomingNotification(payload); });
  push.setReceiver(
      [&registration](const nlohmann::json& payload) { registration.deliverRemoteNotification(payload); });
  delegate.didFinishLaunchingWithOptions(registration);

  // The list reads the whole feed while its view loads, before the window shows: the splash stands in
  // meanwhile, and a signal cancels the read and ends the process, since a quit() would be lost here.
  LaunchSplash splash(QString::fromStdString(settings.feedAddress));
  splash.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    splash.move(screen->availableGeometry().center() - splash.rect().center());
  }
  splash.show();
  XdgOpenService openService;
  ScreenServices services{log,
                          openService,
                          appInformation,
                          settings.feedAddress,
                          settings.showSiteAddress,
                          settings.contactMailAddress,
                          folders.cache,
                          splash.progress([] { return TerminationSignals::pending() == 0; }),
                          {}};
  const QUrl showSite(QString::fromStdString(settings.showSiteAddress));
  services.makeAdSource = [&openService, showSite, ads = options.ads]() -> std::unique_ptr<AdSource> {
    switch (ads) {
      case LaunchOptions::Ads::house:
        return std::make_unique<HouseAdSource>(openService, showSite);
      case LaunchOptions::Ads::withdrawn:
        return std::make_unique<HouseAdSource>(openService, showSite, HouseAdSource::kLoadDelayMs,
                                               HouseAdSource::kWithdrawAfterMs);
      case LaunchOptions::Ads::none:
        break;
    }
    return std::make_unique<FailingAdSource>();
  };
  WebScreenLibrary webScreens(log, WebScreenLibrary::defaultFolders());
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<LaunchScreenshot> screenshot;
  {
    const TerminationSignals::Deadline deadline(kSignalGrace);
    window = Storyboard::instantiateInitialWindow(services, [&webScreens] { return webScreens.factory(); });
    loadFirstScreen(*window);
    // The read's transient buffers (download runs, parser state, copies) are free now; give their pages back
    // rather than carrying them for the life of the process.
    ::malloc_trim(0);
    if (TerminationSignals::pending() == 0) {
      WindowGeometry(folders.config).restore(*window, defaultWindowSize(options.idiom));
      if (!options.screenshotFile.isEmpty()) {
        screenshot = screenshotOnceShown(*window, options.screenshotFile);  // watching before the first paint
      }
      window->show();
    }
  }
  splash.close();
  if (const int signalNumber = TerminationSignals::pending()) {
    return 128 + signalNumber;
  }
  push.setMainWindow(window.get(), QStringLiteral("Farrowcast"));

  QObject::connect(&terminationSignals, &TerminationSignals::received, &application, &QCoreApplication::quit);
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&] {
    WindowGeometry(folders.config).save(*window);
    delegate.applicationWillTerminate(registration);
  });
  QObject::connect(&application, &QGuiApplication::applicationStateChanged, [&](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      delegate.applicationDidBecomeActive(registration);
    } else {
      delegate.applicationWillResignActive(registration);
    }
  });
  return QApplication::exec();
}

}  // namespace farrowcast
