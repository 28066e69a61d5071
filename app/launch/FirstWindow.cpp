#include "app/launch/FirstWindow.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>

#include "app/desktop/HouseAdSource.h"
#include "app/desktop/TerminationSignals.h"
#include "app/launch/LaunchOptions.h"
#include "app/launch/LaunchScreenshot.h"
#include "app/launch/LaunchSettings.h"
#include "app/launch/Storyboard.h"
#include "app/launch/WindowGeometry.h"
#include "screens/MainTableViewController.h"
#include "ui/MainWindow.h"
#include "ui/NavigationController.h"
#include "ui/ScreenController.h"
#include "ui/TabBarController.h"

namespace farrowcast {
namespace {

// A signal nobody has acted on this long after it came ends a blocked first read at once.
constexpr std::chrono::milliseconds kSignalGrace{500};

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

std::function<std::unique_ptr<AdSource>()> adSourceFactory(OpenService& openService, const QUrl& showSite,
                                                           LaunchOptions::Ads ads) {
  return [&openService, showSite, ads]() -> std::unique_ptr<AdSource> {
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

FirstWindow::FirstWindow(const LaunchSettings& settings, const LaunchOptions& options, Services services,
                         std::filesystem::path cacheFolder)
    : idiom_(options.idiom),
      screenshotFile_(options.screenshotFile),
      webScreens_(services.log, WebScreenLibrary::defaultFolders()),
      splash_(QString::fromStdString(settings.feedAddress)),
      services_{services.log,
                services.openService,
                services.appInformation,
                settings.feedAddress,
                settings.showSiteAddress,
                settings.contactMailAddress,
                std::move(cacheFolder),
                splash_.progress([] { return TerminationSignals::pending() == 0; }),
                adSourceFactory(services.openService, QUrl(QString::fromStdString(settings.showSiteAddress)),
                                options.ads)} {}

FirstWindow::~FirstWindow() = default;

bool FirstWindow::open(const std::filesystem::path& configFolder) {
  splash_.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    splash_.move(screen->availableGeometry().center() - splash_.rect().center());
  }
  splash_.show();
  {
    // The read blocks the event loop, so a quit() would be lost here: a signal ends the process instead.
    const TerminationSignals::Deadline deadline(kSignalGrace);
    window_ = Storyboard::instantiateInitialWindow(services_, [this] { return webScreens_.factory(); });
    // The list's view loads (and reads the feed) before the window shows, so that the read and the events
    // the splash lets through run outside the window's show.
    if (ScreenController* screen = firstScreen(*window_)) {
      screen->view();
    }
    // The read's transient buffers (download runs, parser state, copies) are free now; give their pages back
    // rather than carrying them for the life of the process.
    ::malloc_trim(0);
    if (TerminationSignals::pending() == 0) {
      WindowGeometry(configFolder).restore(*window_, defaultWindowSize(idiom_));
      if (!screenshotFile_.isEmpty()) {
        screenshot_ = screenshotOnceShown(*window_, screenshotFile_);  // watching before the first paint
      }
      window_->show();
    }
  }
  splash_.close();
  return TerminationSignals::pending() == 0;
}

}  // namespace farrowcast
