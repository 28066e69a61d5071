/*
 * Builds the app's first window with Storyboard::instantiateInitialWindow over a ScreenFixture
 * that serves a one-item feed, passing a callback that hands out a WebScreens. The first test
 * checks the three tab titles and when each tab's screen is loaded. The list loads only once the
 * window shows, and the site tab's screen is created only when that tab is selected, which the
 * callback count proves. The second test clicks the cell's play button, web button and episode
 * label. Each opens a screen carrying the item's audio URL, link or description.
 */
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/launch/Storyboard.h"
#include "screens/DescriptionViewController.h"
#include "screens/EpisodeCustomCell.h"
#include "screens/EpisodeViewController.h"
#include "screens/MainTableViewController.h"
#include "screens/WebScreens.h"
#include "screens/WebViewController.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "tests/qtsupport/StoryboardScreens.h"
#include "ui/MainWindow.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

using namespace farrowcast;
using farrowcast::test::FeedItem;
using farrowcast::test::rootScreenOf;
using farrowcast::test::ScreenFixture;

class StoryboardTest final : public QObject {
  Q_OBJECT

 private slots:
  void window_has_the_three_tabs_and_loads_each_when_first_shown() {
    ScreenFixture fixture;
    fixture.serveFeed({FeedItem{"One", "http://127.0.0.1:9/1", "<![CDATA[<b>first</b>]]>",
                                "Tue, 02 Dec 2014 10:00:00 -0500", "http://127.0.0.1:9/1.mp3"}});
    WebScreens webScreens;
    int webScreensAsked = 0;
    // The counter records each time the web screens are asked for.
    std::unique_ptr<MainWindow> window = Storyboard::instantiateInitialWindow(fixture.services(), [&] {
      ++webScreensAsked;
      return &webScreens;
    });
    TabBarController& tabs = *window->tabBarController();
    QCOMPARE(tabs.count(), 3);
    QCOMPARE(tabs.tabBar()->tabText(0), QString("Episodes"));
    QCOMPARE(tabs.tabBar()->tabText(1), QString("Web site"));
    QCOMPARE(tabs.tabBar()->tabText(2), QString("Hosts"));
    auto* list = rootScreenOf<MainTableViewController>(tabs, 0);
    QVERIFY(list != nullptr);
    QVERIFY(!list->isViewLoaded());

    window->show();
    QVERIFY(list->isViewLoaded());
    QCOMPARE(list->tableView()->numberOfRowsInSection(0), 1);
    // No web screen, and so no web engine, until the site's tab is shown.
    QCOMPARE(webScreensAsked, 0);
    // Before its tab is selected, the site tab has no root screen at all.
    QVERIFY(rootScreenOf<ScreenController>(tabs, 1) == nullptr);
    // Selecting the tab creates the web screen and loads its view.
    tabs.setCurrentIndex(1);
    auto* site = rootScreenOf<WebViewController>(tabs, 1);
    QVERIFY(site != nullptr);
    QVERIFY(site->isViewLoaded());
    QCOMPARE(qobject_cast<NavigationController*>(tabs.widget(1))->navigationBar()->titleLabel()->text(),
             QString("Web site"));
  }

  void list_segues_open_their_screens() {
    ScreenFixture fixture;
    fixture.serveFeed({FeedItem{"One", "http://127.0.0.1:9/1", "<![CDATA[<b>first</b>]]>",
                                "Tue, 02 Dec 2014 10:00:00 -0500", "http://127.0.0.1:9/1.mp3"}});
    WebScreens webScreens;
    std::unique_ptr<MainWindow> window =
        Storyboard::instantiateInitialWindow(fixture.services(), [&] { return &webScreens; });
    window->show();
    auto* stack = qobject_cast<NavigationController*>(window->tabBarController()->widget(0));
    auto* list = qobject_cast<MainTableViewController*>(stack->rootViewController());
    // Row 0 of section 0 is the feed's only item.
    auto* cell = qobject_cast<EpisodeCustomCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    QVERIFY(cell != nullptr);

    QTest::mouseClick(cell->playButton(), Qt::LeftButton);
    auto* player = qobject_cast<EpisodeViewController*>(stack->topViewController());
    QVERIFY(player != nullptr);
    // The play button opens the episode screen on the item's audio URL, not its link.
    QCOMPARE(player->url(), std::optional<QString>("http://127.0.0.1:9/1.mp3"));
    // Popping back to the list before each click means topViewController is always the screen that
    // click opened.
    stack->popViewController();

    QTest::mouseClick(cell->webButton(), Qt::LeftButton);
    auto* page = qobject_cast<EpisodeViewController*>(stack->topViewController());
    QVERIFY(page != nullptr);
    QCOMPARE(page->url(), std::optional<QString>("http://127.0.0.1:9/1"));
    stack->popViewController();

    QTest::mouseClick(cell->episodeLabel(), Qt::LeftButton);
    auto* description = qobject_cast<DescriptionViewController*>(stack->topViewController());
    QVERIFY(description != nullptr);
    // The CDATA wrapper is stripped and the HTML inside is kept as it is.
    QCOMPARE(description->description(), QString("<b>first</b>"));
  }
};

// A full QApplication is needed because these tests create and show widgets.
QTEST_MAIN(StoryboardTest)
#include "StoryboardTest.moc"
