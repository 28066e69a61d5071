#pragma once

#include <QWidget>
#include <memory>

#include "feed/FeedDownload.h"

namespace farrowcast {

class AppInformation;
class Log;
class OpenService;
struct AppFolders;
struct LaunchSettings;

// What the screens are built with; every reference outlives the window.
struct MainWindowInputs {
  Log& log;
  OpenService& openService;
  const LaunchSettings& settings;
  const AppFolders& folders;
  const AppInformation& appInformation;
  // Told how the first feed read goes; answers false to cancel it.
  FeedDownload::Progress firstReadProgress;
};

// The main window with its screens, as the storyboard lays them out.
std::unique_ptr<QWidget> makeMainWindow(MainWindowInputs& inputs);

}  // namespace farrowcast
