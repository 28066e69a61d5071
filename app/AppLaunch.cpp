#include "app/AppLaunch.h"

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/AppDelegate.h"
#include "app/AppFolders.h"
#include "app/AudioSession.h"
#include "app/DesktopPushBackend.h"
#include "app/DesktopPushServices.h"
#include "app/FirstPaint.h"
#include "app/HouseAdSource.h"
#include "app/LaunchOptions.h"
#include "app/LaunchSettings.h"
#include "app/LaunchSplash.h"
#include "app/NotificationRegistrationService.h"
#include "app/Storyboard.h"
#include "app/TerminationSignals.h"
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
#include "screens/BannerGeometry.h"
#include "screens/ScreenServices.h"
#include "ui/MainWindow.h"
#include "ui/NavigationController.h"
#include "ui/QtMainThread.h"
#include "ui/ScreenController.h"
#include "ui/TabBarController.h"
#include "ui/XdgOpenService.h"

// The resources of a static library are linked in only when something refers to them.
static void initAppResources() {
  Q_INIT_RESOURCE(app);
}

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

// Loads the first tab's screen (the list, which reads the feed) before the window shows, so that the read and
// the events the splash lets through run outside the window's show.
void loadFirstScreen(MainWindow& window) {
  const TabBarController* tabs = window.tabBarController();
  if (auto* stack = qobject_cast<NavigationController*>(tabs->widget(tabs->currentIndex()))) {
    if (ScreenController* screen = stack->topViewController()) {
      screen->view();
    }
  }
}

// Saves the window once it has been painted and the banner has had its first outcome (when it waits for
// one), so that the picture shows what a user sees a moment after launch.
void saveScreenshotWhenShown(QWidget& window, const QString& file, const QPointer<QObject>& bannerOutcome) {
  auto* firstPaint = new FirstPaint(&window);
  auto pending = std::make_shared<int>(bannerOutcome.isNull() ? 1 : 2);
  const auto save = [&window, file, pending] {
    if (--*pending > 0) {
      return;
    }
    // The banner fades after its first outcome; the picture waits for the fade to settle.
    QTimer::singleShot(kBannerFadeMilliseconds + 100, &window, [&window, file] {
      const bool saved = window.grab().save(file, "PNG");
      if (!saved) {
        std::fprintf(stderr, "farrowcast: could not write the screenshot to %s\n", qPrintable(file));
      }
      QCoreApplication::exit(saved ? 0 : 1);
    });
  };
  QObject::connect(firstPaint, &FirstPaint::painted, &window, save);
  if (!bannerOutcome.isNull()) {
    QObject::connect(bannerOutcome.data(), &QObject::destroyed, &window, save);
  }
}

}  // namespace

int runApplication(int argc, char** argv, const LaunchSettings& settings) {
  // The web engine's sandbox cannot run as root; everyone else keeps it.
  if (::geteuid() == 0) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  // No organisation name: the folders are exactly $XDG_*_HOME/Farrowcast.
  QCoreApplication::setApplicationName("Farrowcast");
  QCoreApplication::setApplicationVersion(build::kProjectVersion);
  QGuiApplication::setDesktopFileName("org.farrowcast.Farrowcast");
  initAppResources();
  QApplication::setWindowIcon(QIcon(":/app/org.farrowcast.Farrowcast.svg"));

  const auto parsed = LaunchOptions::parse(QCoreApplication::arguments());
  if (const auto* problem = std::get_if<QString>(&parsed)) {
    std::fprintf(stderr, "farrowcast: %s\n", qPrintable(*problem));
    return 2;
  }
  const auto& options = std::get<LaunchOptions>(parsed);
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
  if (push.handOverToRunningInstance(log)) {
    return 0;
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
  // Gone at the banner's first ad or failure: what the screenshot waits for.
  const QPointer<QObject> bannerOutcome = new QObject(&application);
  const QUrl showSite(QString::fromStdString(settings.showSiteAddress));
  services.makeAdSource = [&openService, showSite, houseAds = options.houseAds,
                           bannerOutcome]() -> std::unique_ptr<AdSource> {
    std::unique_ptr<AdSource> source;
    if (houseAds) {
      source = std::make_unique<HouseAdSource>(openService, showSite);
    } else {
      source = std::make_unique<FailingAdSource>();
    }
    if (!bannerOutcome.isNull()) {
      QObject::connect(source.get(), &AdSource::adLoaded, bannerOutcome.data(), &QObject::deleteLater);
      QObject::connect(source.get(), &AdSource::adFailed, bannerOutcome.data(), &QObject::deleteLater);
    }
    return source;
  };
  std::unique_ptr<MainWindow> window;
  {
    const TerminationSignals::Deadline deadline(kSignalGrace);
    window = Storyboard::instantiateInitialWindow(services);
    loadFirstScreen(*window);
    // The read's transient buffers (download runs, parser state, copies) are free now; give their pages back
    // rather than carrying them for the life of the process.
    ::malloc_trim(0);
    if (TerminationSignals::pending() == 0) {
      WindowGeometry(folders.config)
          .restore(*window, defaultWindowSize(options.idiom));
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
  if (!options.screenshotFile.isEmpty()) {
    saveScreenshotWhenShown(*window, options.screenshotFile, bannerOutcome);
  }
  return QApplication::exec();
}

}  // namespace farrowcast
