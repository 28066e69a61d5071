/*
 * Makes each web screen as a new controller bound to the given services and owned by the caller.
 * Each call gives a fresh screen, and nothing is shared between calls.
 */
#include "screens/WebScreens.h"

#include "screens/DescriptionViewController.h"
#include "screens/EpisodeViewController.h"
#include "screens/WebViewController.h"

namespace farrowcast {

std::unique_ptr<ScreenController> WebScreens::makeEpisodeViewController(ScreenServices& services) {
  return std::make_unique<EpisodeViewController>(services);
}

std::unique_ptr<ScreenController> WebScreens::makeWebViewController(ScreenServices& services) {
  return std::make_unique<WebViewController>(services);
}

std::unique_ptr<ScreenController> WebScreens::makeDescriptionViewController(ScreenServices& services) {
  return std::make_unique<DescriptionViewController>(services);
}

}  // namespace farrowcast
