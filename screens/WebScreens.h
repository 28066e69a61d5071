#pragma once

#include "screens/WebScreenFactory.h"

namespace farrowcast {

// The web screens as the web screens' library makes them; programs that link the library (the suites) use
// it directly, the app through the plugin.
class WebScreens final : public WebScreenFactory {
 public:
  std::unique_ptr<ScreenController> makeEpisodeViewController(ScreenServices& services) override;
  std::unique_ptr<ScreenController> makeWebViewController(ScreenServices& services) override;
  std::unique_ptr<ScreenController> makeDescriptionViewController(ScreenServices& services) override;
};

}  // namespace farrowcast
