#pragma once

#include <memory>

namespace farrowcast {

class MainWindow;
struct ScreenServices;

// The app's screen layout: the main window with the tabs "Episodes" (the episode list), "Web site" and
// "Hosts", each in a navigation stack, and the segues "episodePlay" and "episodePage" to the player and
// "episodeDesc" to the description. services must outlive the window.
class Storyboard final {
 public:
  Storyboard() = delete;

  static std::unique_ptr<MainWindow> instantiateInitialWindow(ScreenServices& services);
};

}  // namespace farrowcast
