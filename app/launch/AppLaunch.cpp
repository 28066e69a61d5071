#include "app/launch/AppLaunch.h"

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <memory>

#include "app/delegate/AppDelegate.h"
#include "app/delegate/AudioSession.h"
#include "app/delegate/DesktopApplication.h"
#include "app/delegate/DesktopPushBackend.h"
#include "app/desktop/DesktopPushServices.h"
#include "app/desktop/HouseAdSource.h"
#include "app/desktop/InstanceChannel.h"
#include "app/desktop/QtMainThread.h"
#include "app/desktop/SingleInstance.h"
#include "app/desktop/TerminationSignals.h"
#include "app/desktop/XdgOpenService.h"
#include "app/launch/AppFolders.h"
#include "app/launch/LaunchOptions.h"
#include "app/launch/LaunchScreenshot.h"
#include "app/launch/LaunchSettings.h"
#include "app/launch/LaunchSplash.h"
#include "app/launch/NotifyCommand.h"
#include "app/launch/Storyboard.h"
#include "app/launch/WindowGeometry.h"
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
#include "ui/ScreenController.h"
#include "ui/TabBarController.h"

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
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication process(argc, argv);
  // No organisation name: the folders are exactly $XDG_*_HOME/Farrowcast.
  QCoreApplication::setApplicationName("Farrowcast");
  QCoreApplication::setApplicationVersion(build::kProjectVersion);
  QGuiApplication::setDesktopFileName("org.farrowcast.Farrowcast");
  QApplication::setWindowIcon(QIcon(":/app/org.farrowcast.Farrowcast.svg"));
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
  SingleInstance instance;
  if (const auto status = instance.handOverToRunningInstance(log)) {
    return *status;
  }
  DesktopPushServices push(iconBadge, QDBusConnection::sessionBus(),
                           {installedSoundsFolder(), appInformation.entry(AppInformation::kBundleName)});
  instance.setPushReceiver([&push](const nlohmann::json& payload) { push.deliver(payload); });

  BackendClient client({folders.data, clock, uuids, timeZone, push.iconBadge(), appInformation, log});
  DesktopPushBackend backend(client, {mainThread, indicator, device, languages}, settings.backend,
                             settings.transport);
  DesktopApplication application(mainThread, folders.data, settings.backend.isConfigured());
  DesktopAudioSession audioSession;
  AppDelegate delegate(
      {backend, audioSession, log, settings.backend.applicationId, settings.backend.clientKey});
  application.setDelegate(&delegate);
  client.setNotificationPresenter(&push.presenter());
  backend.setPresenter(
      [&client](const nlohmann::json& payload) { client.presentIncomingNotification(payload); });
  push.setReceiver(
      [&application](const nlohmann::json& payload) { application.deliverRemoteNotification(payload); });
  delegate.didFinishLaunchingWithOptions(application);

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
  services.makeAdSource = [&openService, showSite,
                           houseAds = options.houseAds]() -> std::unique_ptr<AdSource> {
    if (houseAds) {
      return std::make_unique<HouseAdSource>(openService, showSite);
    }
    return std::make_unique<FailingAdSource>();
  };
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<LaunchScreenshot> screenshot;
  {
    const TerminationSignals::Deadline deadline(kSignalGrace);
    window = Storyboard::instantiateInitialWindow(services);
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
  instance.setMainWindow(window.get());

  QObject::connect(&terminationSignals, &TerminationSignals::received, &process, &QCoreApplication::quit);
  QObject::connect(&process, &QCoreApplication::aboutToQuit, [&] {
    WindowGeometry(folders.config).save(*window);
    application.terminate();
  });
  QObject::connect(&process, &QGuiApplication::applicationStateChanged, [&](Qt::ApplicationState state) {
    application.setActive(state == Qt::ApplicationActive);
  });
  return QApplication::exec();
}

}  // namespace farrowcast
