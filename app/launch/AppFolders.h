#pragma once

#include <filesystem>

namespace farrowcast {

// The app's folders under the XDG base directories, each "Farrowcast" with no organisation level:
// private data (installation, device token, badge), configuration (window geometry) and the feed cache.
struct AppFolders {
  std::filesystem::path data;
  std::filesystem::path config;
  std::filesystem::path cache;

  // From QStandardPaths; the application name must already be set (and no organisation name).
  static AppFolders fromStandardPaths();
};

}  // namespace farrowcast
