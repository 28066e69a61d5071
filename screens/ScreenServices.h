#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "feed/FeedDownload.h"

namespace farrowcast {

class AdSource;
class AppInformation;
class Log;
class OpenService;

// What the screens need from the app, filled once at launch; the app keeps it alive while screens exist.
struct ScreenServices {
  Log& log;
  OpenService& openService;
  const AppInformation& appInformation;
  std::string feedAddress;
  std::string showSiteAddress;
  std::string contactMailAddress;
  // Where the feed's HTTP cache may be kept.
  std::filesystem::path feedCacheFolder;
  // Told the bytes read while the list reads the feed for the first time; answers false to cancel.
  FeedDownload::Progress firstReadProgress;
  // Makes the source of the list's banner ads; without one the list has no banner.
  std::function<std::unique_ptr<AdSource>()> makeAdSource;
};

}  // namespace farrowcast
