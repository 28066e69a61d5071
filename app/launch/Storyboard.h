#pragma once

#include <functional>
#include <memory>

namespace farrowcast {

class MainWindow;
struct ScreenServices;
class WebScreenFactory;

// The app's screen layout: the main window with the tabs "Episodes" (the episode list), "Web site" and
// "Hosts", each in a navigation stack, and the segues "episodePlay" and "episodePage" to the player and
// "episodeDesc" to the description. The web screens come from webScreens when first asked for (the site's
// when its tab first shows); when it has none, an alert says so and the screen does not open. services must
// outlive the window.
class Storyboard final {
 public:
  Storyboard() = delete;

  // The web screens' maker, or null when there is none (it has said why in the log).
  using WebScreenSource = std::function<WebScreenFactory*()>;

  static std::unique_ptr<MainWindow> instantiateInitialWindow(ScreenServices& services,
                                                              WebScreenSource webScreens);
};

}  // namespace farrowcast
