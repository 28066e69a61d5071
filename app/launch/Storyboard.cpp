/*
 * Builds the main window: a tab controller with three navigation stacks and a segue registry owned
 * by the window. Web screens are made only when asked for: each segue maker and the site tab's
 * root factory call webScreens anew, and on null an alert parented to the window shows and no
 * screen is made. The captured services reference and window pointer must stay valid as long as
 * the window.
 */
#include "app/launch/Storyboard.h"

#include <QCoreApplication>

#include "app/desktop/AppIdentity.h"
#include "screens/HostsViewController.h"
#include "screens/MainTableViewController.h"
#include "screens/ScreenServices.h"
#include "screens/SegueHandOver.h"
#include "screens/WebScreenFactory.h"
#include "ui/AlertView.h"
#include "ui/MainWindow.h"
#include "ui/NavigationController.h"
#include "ui/SegueRegistry.h"
#include "ui/TabBarController.h"

namespace farrowcast {

namespace {

std::unique_ptr<ScreenController> hostsScreen(ScreenServices& services) {
  return std::make_unique<HostsViewController>(services.appInformation, services.openService);
}

// The web screens' maker; without one, an alert above window says that no web screen can open.
WebScreenFactory* webScreensOrAlert(const Storyboard::WebScreenSource& webScreens, QWidget* window) {
  // A fresh ask each time, so every failed ask brings up its own alert.
  if (WebScreenFactory* factory = webScreens()) {
    return factory;
  }
  // Parented to the window so it shows over it and goes with it; show does not block.
  auto* alert =
      new AlertView(QObject::tr("Web pages unavailable"),
                    QObject::tr("This installation cannot show web pages."), QStringLiteral("OK"), window);
  alert->show();
  return nullptr;
}

}  // namespace

std::unique_ptr<MainWindow> Storyboard::instantiateInitialWindow(ScreenServices& services,
                                                                 WebScreenSource webScreens) {
  auto tabs = std::make_unique<TabBarController>();
  // Kept before the move, since the window then owns the tabs.
  TabBarController* tabsSeen = tabs.get();
  auto window = std::make_unique<MainWindow>(std::move(tabs));
  window->setWindowTitle(QCoreApplication::translate("AppIdentity", AppIdentity::kWindowTitle));
  QWidget* windowSeen = window.get();

  // The registry belongs to the window, and with it these makers and what they hold.
  auto* segues = new SegueRegistry(window.get());
  // One maker serves both the play and the page segues, which open the same episode screen.
  const auto player = [&services, webScreens, windowSeen]() -> std::unique_ptr<ScreenController> {
    WebScreenFactory* factory = webScreensOrAlert(webScreens, windowSeen);
    return factory != nullptr ? factory->makeEpisodeViewController(services) : nullptr;
  };
  segues->registerSegue(QString::fromLatin1(SegueHandOver::kEpisodePlay.data()), player);
  segues->registerSegue(QString::fromLatin1(SegueHandOver::kEpisodePage.data()), player);
  // The description segue has its own maker, differing only in the screen it asks the factory for.
  segues->registerSegue(QString::fromLatin1(SegueHandOver::kEpisodeDesc.data()),
                        [&services, webScreens, windowSeen]() -> std::unique_ptr<ScreenController> {
                          WebScreenFactory* factory = webScreensOrAlert(webScreens, windowSeen);
                          return factory != nullptr ? factory->makeDescriptionViewController(services)
                                                    : nullptr;
                        });

  // The episode list needs no web library, so it is made at once.
  auto list = std::make_unique<MainTableViewController>(services);
  list->setSegueRegistry(segues);
  tabsSeen->addTab(new NavigationController(std::move(list)), QObject::tr("Episodes"));
  auto* siteStack = new NavigationController();
  // The site tab's screen is made when the tab first shows, and gets the registry so its own
  // segues resolve.
  siteStack->setRootFactory(
      [&services, webScreens, windowSeen, segues]() -> std::unique_ptr<ScreenController> {
        WebScreenFactory* factory = webScreensOrAlert(webScreens, windowSeen);
        if (factory == nullptr) {
          return nullptr;
        }
        std::unique_ptr<ScreenController> site = factory->makeWebViewController(services);
        site->setWindowTitle(QObject::tr("Web site"));
        site->setSegueRegistry(segues);
        return site;
      });
  tabsSeen->addTab(siteStack, QObject::tr("Web site"));
  // The hosts screen is made at once with the app's information and the open service.
  tabsSeen->addTab(new NavigationController(hostsScreen(services)), QObject::tr("Hosts"));
  return window;
}

}  // namespace farrowcast
