#include "screens/WebScreensPlugin.h"

#include "ui/ScreenController.h"

namespace farrowcast {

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
