#pragma once

#include <QtPlugin>
#include <memory>

namespace farrowcast {

class ScreenController;
struct ScreenServices;

// Makes the web screens (the player, the site, the description). The app knows them only through this: they
// live in the web screens' library (farrowcast-web), loaded when the first of them is asked for, so that
// the web engine comes into the process only then. services must outlive the screens.
class WebScreenFactory {
 public:
  virtual ~WebScreenFactory() = default;

  // EpisodeViewController
  virtual std::unique_ptr<ScreenController> makeEpisodeViewController(ScreenServices& services) = 0;
  // WebViewController
  virtual std::unique_ptr<ScreenController> makeWebViewController(ScreenServices& services) = 0;
  // DescriptionViewController
  virtual std::unique_ptr<ScreenController> makeDescriptionViewController(ScreenServices& services) = 0;
};

}  // namespace farrowcast

#define FarrowcastWebScreenFactory_iid "org.farrowcast.Farrowcast.WebScreenFactory/1"
Q_DECLARE_INTERFACE(farrowcast::WebScreenFactory, FarrowcastWebScreenFactory_iid)
