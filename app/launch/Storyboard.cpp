#include "app/launch/Storyboard.h"

#include <QCoreApplication>

#include "app/desktop/AppIdentity.h"
#include "screens/DescriptionViewController.h"
#include "screens/EpisodeViewController.h"
#include "screens/HostsViewController.h"
#include "screens/MainTableViewController.h"
#include "screens/ScreenServices.h"
#include "screens/SegueHandOver.h"
#include "screens/WebViewController.h"
#include "ui/MainWindow.h"
#include "ui/NavigationController.h"
#include "ui/SegueRegistry.h"
#include "ui/TabBarController.h"

namespace farrowcast {

namespace {

std::unique_ptr<ScreenController> hostsScreen(ScreenServices& services) {
  return std::make_unique<HostsViewController>(services.appInformation, services.openService);
}

}  // namespace

std::unique_ptr<MainWindow> Storyboard::instantiateInitialWindow(ScreenServices& services) {
  auto tabs = std::make_unique<TabBarController>();
  TabBarController* tabsSeen = tabs.get();
  auto window = std::make_unique<MainWindow>(std::move(tabs));
  window->setWindowTitle(QCoreApplication::translate("AppIdentity", AppIdentity::kWindowTitle));

  auto* segues = new SegueRegistry(window.get());
  const auto player = [&services] { return std::make_unique<EpisodeViewController>(services); };
  segues->registerSegue(QString::fromLatin1(SegueHandOver::kEpisodePlay.data()), player);
  segues->registerSegue(QString::fromLatin1(SegueHandOver::kEpisodePage.data()), player);
  segues->registerSegue(QString::fromLatin1(SegueHandOver::kEpisodeDesc.data()),
                        [&services] { return std::make_unique<DescriptionViewController>(services); });

  auto list = std::make_unique<MainTableViewController>(services);
  list->setSegueRegistry(segues);
  tabsSeen->addTab(new NavigationController(std::move(list)), QObject::tr("Episodes"));
  auto site = std::make_unique<WebViewController>(services);
  site->setWindowTitle(QObject::tr("Web site"));
  site->setSegueRegistry(segues);
  tabsSeen->addTab(new NavigationController(std::move(site)), QObject::tr("Web site"));
  tabsSeen->addTab(new NavigationController(hostsScreen(services)), QObject::tr("Hosts"));
  return window;
}

}  // namespace farrowcast
