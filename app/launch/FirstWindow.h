#pragma once

#include <QString>

#include <filesystem>
#include <memory>

#include "app/launch/LaunchSplash.h"
#include "app/launch/WebScreenLibrary.h"
#include "screens/ScreenServices.h"
#include "ui/DeviceIdiom.h"

namespace farrowcast {

class AppInformation;
class LaunchScreenshot;
class Log;
class MainWindow;
class OpenService;
struct LaunchOptions;
struct LaunchSettings;

// The main window as the user first sees it. The list reads the whole feed while its view loads, before
// the window shows: the splash stands in meanwhile, and a termination signal cancels the read. Then the
// window shows at its kept geometry (and, with `--screenshot`, is saved once painted).
class FirstWindow final {
 public:
  // What the screens are given besides the launch's settings and options; each outlives this.
  struct Services {
    Log& log;
    OpenService& openService;
    const AppInformation& appInformation;
  };

  FirstWindow(const LaunchSettings& settings, const LaunchOptions& options, Services services,
              std::filesystem::path cacheFolder);
  ~FirstWindow();
  FirstWindow(const FirstWindow&) = delete;
  FirstWindow& operator=(const FirstWindow&) = delete;

  // Reads the feed behind the splash and shows the window at the geometry kept in `configFolder`; false
  // when a termination signal came meanwhile (the window is not shown then).
  bool open(const std::filesystem::path& configFolder);

  // Made by open().
  MainWindow& window() { return *window_; }

 private:
  UserInterfaceIdiom idiom_;
  QString screenshotFile_;
  // Loaded with the first web screen; the screens it makes live no longer than the window.
  WebScreenLibrary webScreens_;
  // The splash's progress goes into the screens' services, and refreshes report to it too: it lives as
  // long as they do.
  LaunchSplash splash_;
  ScreenServices services_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<LaunchScreenshot> screenshot_;
};

}  // namespace farrowcast
