#pragma once

#include <QObject>

#include "screens/WebScreenFactory.h"
#include "screens/WebScreens.h"

namespace farrowcast {

// The entry of the web screens' library (farrowcast-web) as the app loads it with QPluginLoader.
class WebScreensPlugin final : public QObject, public WebScreenFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID FarrowcastWebScreenFactory_iid)
  Q_INTERFACES(farrowcast::WebScreenFactory)

 public:
  WebScreensPlugin();

  std::unique_ptr<ScreenController> makeEpisodeViewController(ScreenServices& services) override;
  std::unique_ptr<ScreenController> makeWebViewController(ScreenServices& services) override;
  std::unique_ptr<ScreenController> makeDescriptionViewController(ScreenServices& services) override;

 private:
  WebScreens screens_;
};

}  // namespace farrowcast
