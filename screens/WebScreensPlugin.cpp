/*
 * The plugin entry forwards each request to its WebScreens member. The app's loaded plugin and the
 * suites that link the library therefore make the same screens.
 */
#include "screens/WebScreensPlugin.h"

#include "screens/MediaControls.h"
#include "ui/ScreenController.h"

namespace farrowcast {

// Runs when the loader instantiates the plugin, before any screen can be asked for.
WebScreensPlugin::WebScreensPlugin() {
  // The engine starts with the first web screen, after this.
  MediaControls::keepEngineOffTheBus();
}

// Ownership of the made screen passes to the caller.
std::unique_ptr<ScreenController> WebScreensPlugin::makeEpisodeViewController(ScreenServices& services) {
  return screens_.makeEpisodeViewController(services);
}

std::unique_ptr<ScreenController> WebScreensPlugin::makeWebViewController(ScreenServices& services) {
  return screens_.makeWebViewController(services);
}

std::unique_ptr<ScreenController> WebScreensPlugin::makeDescriptionViewController(ScreenServices& services) {
  return screens_.makeDescriptionViewController(services);
}

}  // namespace farrowcast
