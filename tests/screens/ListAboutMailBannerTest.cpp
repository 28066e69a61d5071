/*
 * Builds the episode list inside its navigation stack and tabs with real widgets. A ScreenFixture
 * serves the feed, collects log lines and stands in for URL opening. init creates a fresh fixture,
 * services with version 1.2 and a contact address, and the phone idiom. cleanup deletes leftover
 * alerts and tears things down in reverse. The tests cover the about alerts, the mail composer and
 * the mailto URL it sends, the case with no mail program, and the ad banner. For the banner they
 * check where it sits as the list scrolls, which clicks and keys it takes, and which it passes to
 * the row beneath, all driven by HandDrivenAdSource.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrlQuery>

#include "screens/ListBanner.h"
#include "screens/MainTableViewController.h"
#include "tests/qtsupport/HandDrivenAdSource.h"
#include "tests/qtsupport/ListInTabs.h"
#include "tests/qtsupport/OpenAlerts.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "ui/AlertView.h"
#include "ui/DeviceIdiom.h"
#include "ui/MailComposeSheet.h"
#include "ui/NavigationController.h"
#include "ui/SegueRegistry.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"

using namespace farrowcast;
using farrowcast::test::FeedItem;
using farrowcast::test::HandDrivenAdSource;
using farrowcast::test::openAlerts;
using farrowcast::test::ScreenFixture;

Q_DECLARE_METATYPE(UserInterfaceIdiom)

namespace {

// The list in its navigation stack inside tabs, built with the services given; "episodeDesc" opens an
// empty screen and is counted.
struct ListWindow : test::ListInTabs {
  // Counts episodeDesc segues. A click that reaches a row raises it by one, and a click the banner
  // takes leaves it unchanged.
  int descriptionsOpened = 0;

  explicit ListWindow(ScreenServices& services) : ListInTabs(services) {
    // The segue returns an empty ScreenController, so following it builds no real description
    // screen.
    segues.registerSegue("episodeDesc", [this] {
      ++descriptionsOpened;
      return std::make_unique<ScreenController>();
    });
  }
};

}  // namespace

// What sits around the list's rows: the about alert, the contact mail and the banner, with real widgets.
class ListAboutMailBannerTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Each test starts with a new fixture serving a one-item feed. serveEpisodes replaces that
    // feed when a test needs more rows.
    fixture_ = std::make_unique<ScreenFixture>();
    fixture_->serveFeed(
        {FeedItem{"One", "http://127.0.0.1:9/1", "d", "Tue, 02 Dec 2014 10:00:00 -0500", ""}});
    information_ =
        AppInformation(std::map<std::string, std::string, std::less<>>{{"CFBundleVersion", "1.2"}});
    // The last two members start empty. Only the banner tests set makeAdSource, each before
    // building ListWindow, so the other tests run without a banner.
    services_ = std::make_unique<ScreenServices>(ScreenServices{fixture_->log(),
                                                                fixture_->openService(),
                                                                information_,
                                                                fixture_->services().feedAddress,
                                                                fixture_->services().showSiteAddress,
                                                                "show@farrowcast.invalid",
                                                                fixture_->services().feedCacheFolder,
                                                                {},
                                                                {}});
    // The idiom is global state. Resetting it here and in cleanup stops the Pad row of
    // banner_rides_on_the_list from reaching later tests.
    DeviceIdiom::setCurrent(UserInterfaceIdiom::Phone);
  }

  void cleanup() {
    // Alerts go first, then services_, which was built from the fixture's log and open service,
    // and then the fixture itself.
    test::deleteOpenAlerts();
    services_.reset();
    fixture_.reset();
    DeviceIdiom::setCurrent(UserInterfaceIdiom::Phone);
  }

  void bar_carries_about_and_mail() {
    ListWindow window(*services_);
    QVERIFY(window.barButton("aboutButton") != nullptr);
    QCOMPARE(window.barButton("aboutButton")->accessibleName(), QString("About"));
    QCOMPARE(window.barButton("mailButton")->accessibleName(), QString("Mail"));
  }

  // Each press opens its own alert, with one OK button. QTRY waits because closing an alert may
  // finish after the click returns.
  void two_about_presses_give_two_alerts_in_turn() {
    ListWindow window(*services_);
    QTest::mouseClick(window.barButton("aboutButton"), Qt::LeftButton);
    QTest::mouseClick(window.barButton("aboutButton"), Qt::LeftButton);
    QList<AlertView*> alerts = openAlerts();
    QCOMPARE(alerts.size(), 2);
    for (AlertView* alert : alerts) {
      QVERIFY(alert->text().contains("written and designed by"));
      QCOMPARE(alert->buttons().size(), 1);
      QCOMPARE(alert->cancelButton()->text(), QString("OK"));
    }
    QTest::mouseClick(alerts.front()->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(openAlerts().size(), 1);
    QTest::mouseClick(openAlerts().front()->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(openAlerts().size(), 0);
  }

  void mail_with_version_1_2_presents_the_composer_with_its_values() {
    // mailto must be openable for the composer to appear. Compare
    // no_mail_program_gives_only_the_log_line.
    fixture_->openService().setOpenableSchemes({"mailto", "https", "http"});
    ListWindow window(*services_);
    // Cleared after the window is built, so only the line from the mail press remains.
    fixture_->log().clear();
    QTest::mouseClick(window.barButton("mailButton"), Qt::LeftButton);
    QCOMPARE(fixture_->log().lines(), (std::vector<std::string>{"mail support\n"}));
    auto* composer = qobject_cast<MailComposeSheet*>(window.list->presentedViewController());
    QVERIFY(composer != nullptr);
    QVERIFY(composer->isVisible());
    QCOMPARE(composer->toRecipients(), QStringList{"show@farrowcast.invalid"});
    QCOMPARE(composer->subject(), QString("Farrowcast Email"));
    // The body is HTML: four line breaks, then the version in a smaller font.
    QCOMPARE(composer->messageBody(),
             QString("<br/><br/><br/><br/><font size='-3'> iOS app version number: 1.2</font>"));
  }

  // The list marks its footer HTML: the sheet shows it rendered, and the mail program gets the rendered
  // text (a mailto: body is plain text), not the tags.
  void sent_mail_carries_the_rendered_footer() {
    fixture_->openService().setOpenableSchemes({"mailto", "https", "http"});
    ListWindow window(*services_);
    QTest::mouseClick(window.barButton("mailButton"), Qt::LeftButton);
    auto* composer = qobject_cast<MailComposeSheet*>(window.list->presentedViewController());
    QVERIFY(composer != nullptr);
    const QString shown = composer->findChild<QTextBrowser*>("bodyView")->toPlainText();
    // Trimmed because the four breaks show up as blank lines before the version text.
    QCOMPARE(shown.trimmed(), QString("iOS app version number: 1.2"));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);

    QCOMPARE(fixture_->openService().opened().size(), 1);
    const QUrl mailto = fixture_->openService().opened().front();
    QCOMPARE(mailto.scheme(), QString("mailto"));
    QCOMPARE(mailto.path(QUrl::FullyDecoded), QString("show@farrowcast.invalid"));
    const QString body = QUrlQuery(mailto).queryItemValue("body", QUrl::FullyDecoded);
    // Each of the four <br/> becomes a CRLF in the decoded body.
    QCOMPARE(body, QString("\r\n\r\n\r\n\r\niOS app version number: 1.2"));
    QVERIFY2(!body.contains('<') && !body.contains('>'), qPrintable(body));
  }

  void composer_is_dismissed_whatever_the_result_data() {
    QTest::addColumn<bool>("send");
    QTest::newRow("cancelled") << false;
    QTest::newRow("sent") << true;
  }

  void composer_is_dismissed_whatever_the_result() {
    QFETCH(bool, send);
    fixture_->openService().setOpenableSchemes({"mailto", "https", "http"});
    ListWindow window(*services_);
    QTest::mouseClick(window.barButton("mailButton"), Qt::LeftButton);
    QPointer<MailComposeSheet> composer =
        qobject_cast<MailComposeSheet*>(window.list->presentedViewController());
    QVERIFY(composer);
    QTest::mouseClick(send ? composer->sendButton() : composer->cancelButton(), Qt::LeftButton);
    // The presented controller is cleared at once, but the sheet may be deleted later, so a
    // QPointer and QTRY_VERIFY wait for it to go.
    QVERIFY(window.list->presentedViewController() == nullptr);
    QTRY_VERIFY(!composer);
    // Sending opens one mailto URL and cancelling opens none. Either way the list still shows its
    // one served episode.
    QCOMPARE(fixture_->openService().opened().size(), send ? 1 : 0);
    QCOMPARE(window.list->tableView()->numberOfRowsInSection(0), 1);  // the list as before
  }

  // With no mailto handler, the press only logs. No composer is presented and no alert is shown.
  void no_mail_program_gives_only_the_log_line() {
    fixture_->openService().setOpenableSchemes({"https", "http"});
    ListWindow window(*services_);
    fixture_->log().clear();
    QTest::mouseClick(window.barButton("mailButton"), Qt::LeftButton);
    QCOMPARE(fixture_->log().lines(), (std::vector<std::string>{"mail support\n"}));
    QVERIFY(window.list->presentedViewController() == nullptr);
    QVERIFY(openAlerts().isEmpty());
  }

  void without_an_ad_source_there_is_no_banner() {
    ListWindow window(*services_);
    QVERIFY(window.list->banner() == nullptr);
  }

  void banner_rides_on_the_list_data() {
    QTest::addColumn<UserInterfaceIdiom>("idiom");
    QTest::addColumn<int>("offset");
    QTest::newRow("phone") << UserInterfaceIdiom::Phone << 99;
    QTest::newRow("pad") << UserInterfaceIdiom::Pad << 122;
  }

  // Until the list first scrolls, the banner stands where the load put it, whatever else the list does
  // meanwhile (its first layout, a refresh, a new size); from the first scroll on it keeps bannerOffset
  // above the bottom of the visible area.
  void banner_rides_on_the_list() {
    QFETCH(UserInterfaceIdiom, idiom);
    QFETCH(int, offset);
    DeviceIdiom::setCurrent(idiom);
    // 60 episodes give the table room to scroll to 400.
    serveEpisodes(60);
    services_->makeAdSource = [] { return std::make_unique<HandDrivenAdSource>(); };
    ListWindow window(*services_);
    // Waiting for the window to be exposed lets layout give the viewport its real height before
    // frames are compared.
    QVERIFY(QTest::qWaitForWindowExposed(&window.tabs));
    ListBanner* banner = window.list->banner();
    QVERIFY(banner != nullptr);
    TableView& table = *window.list->tableView();
    // The banner is a child of the table's viewport, so its place is read through subviewFrame in
    // content coordinates.
    QCOMPARE(banner->adBannerView()->parentWidget(), table.viewport());
    // setUpFrame reads the viewport height each time it is called, and the expected frame is 320
    // by 50.
    const auto setUpFrame = [&table] { return QRect(0, table.viewport()->height() - 160, 320, 50); };
    QCOMPARE(table.subviewFrame(banner->adBannerView()), setUpFrame());

    window.list->didFinishRefresh();
    QCOMPARE(table.subviewFrame(banner->adBannerView()), setUpFrame());
    const int heightBefore = table.viewport()->height();
    // Resizing changes the viewport height. The content offset still being 0 afterwards shows that
    // no scroll has happened yet.
    window.tabs.resize(500, 700);
    QTRY_VERIFY(table.viewport()->height() != heightBefore);
    QCOMPARE(table.subviewFrame(banner->adBannerView()), setUpFrame());
    QCOMPARE(table.contentOffset(), QPoint(0, 0));

    const int height = table.viewport()->height();
    table.setContentOffset(QPoint(0, 200));
    QCOMPARE(table.contentOffset().y(), 200);
    QCOMPARE(table.subviewFrame(banner->adBannerView()), QRect(0, height - offset + 200, 320, 50));
    const int onScreen = banner->adBannerView()->y();
    table.setContentOffset(QPoint(0, 400));
    QCOMPARE(banner->adBannerView()->y(), onScreen);
  }

  // A click at the banner's place on screen, as the window system delivers it: on a shown banner it runs
  // the ad's action and nothing else; on a hidden one it reaches the row beneath.
  void click_on_the_banner_data() {
    // The data rows cover the banner's fade states. Only a shown ad, or one fading in, takes the
    // click.
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("bannerTakesIt");
    QTest::newRow("shown_ad_takes_the_click") << "shown" << true;
    QTest::newRow("fading_in_ad_takes_the_click") << "fadingIn" << true;
    QTest::newRow("failed_ad_lets_it_through") << "failed" << false;
    QTest::newRow("fading_out_failed_ad_lets_it_through") << "fadingOut" << false;
    QTest::newRow("transparent_ad_lets_it_through") << "transparent" << false;
  }

  void click_on_the_banner() {
    QFETCH(QString, state);
    QFETCH(bool, bannerTakesIt);
    serveEpisodes(60);
    HandDrivenAdSource* source = nullptr;
    services_->makeAdSource = HandDrivenAdSource::makerNoting(source);
    ListWindow window(*services_);
    QVERIFY(QTest::qWaitForWindowExposed(&window.tabs));
    AdBannerView* ad = window.list->banner()->adBannerView();
    QVERIFY(source != nullptr);
    // A failure fades the ad out, so the test waits up to 3 seconds for alpha 0.
    if (state == "failed") {
      source->fail();
      QTRY_COMPARE_WITH_TIMEOUT(ad->alpha(), 0.0, 3000);
    } else if (state == "fadingOut") {
      // Failing straight after loading starts a fade-out, which is caught while alpha is still
      // above 0.5.
      source->load();
      source->fail();
      QVERIFY(ad->alpha() > 0.5);
    } else if (state == "transparent") {
      source->load();
      ad->setAlpha(0.0);
    } else if (state == "fadingIn") {
      // Fades out fully, then loads, and catches the fade-in while alpha is between 0 and 0.5.
      source->fail();
      QTRY_COMPARE_WITH_TIMEOUT(ad->alpha(), 0.0, 3000);
      source->load();
      QTRY_VERIFY(ad->alpha() > 0.0);
      QVERIFY(ad->alpha() < 0.5);
    } else {
      source->load();
    }
    TableView& table = *window.list->tableView();
    const QPoint inViewport = ad->geometry().center();
    // There must be a row under the banner's centre, and the viewport must find the ad at that
    // point, so a click let through really lands on a row.
    const std::optional<IndexPath> beneath = table.indexPathForRowAtPoint(inViewport);
    QVERIFY(beneath.has_value());
    QCOMPARE(table.viewport()->childAt(inViewport), ad);

    // The click goes to the window handle at the mapped point, so window-system hit testing
    // decides which widget receives it.
    QTest::mouseClick(window.tabs.windowHandle(), Qt::LeftButton, {},
                      table.viewport()->mapTo(&window.tabs, inViewport));
    QCOMPARE(source->actions, bannerTakesIt ? 1 : 0);
    QCOMPARE(window.descriptionsOpened, bannerTakesIt ? 0 : 1);
    // A click the banner takes leaves no row selected. A click it lets through selects the row
    // beneath.
    QCOMPARE(table.indexPathForSelectedRow(), bannerTakesIt ? std::optional<IndexPath>() : beneath);
  }

  void keys_on_a_shown_banner_run_only_the_ad() {
    serveEpisodes(60);
    HandDrivenAdSource* source = nullptr;
    services_->makeAdSource = HandDrivenAdSource::makerNoting(source);
    ListWindow window(*services_);
    QVERIFY(QTest::qWaitForWindowExposed(&window.tabs));
    TableView& table = *window.list->tableView();
    // A row is selected first, so any of the three keys reaching the table would open that row's
    // description. descriptionsOpened staying 0 shows they did not.
    table.selectRowAtIndexPath(IndexPath{0, 1});
    AdBannerView* ad = window.list->banner()->adBannerView();
    source->load();
    ad->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      QTest::keyClick(ad, key);
    }
    // Return, Enter and Space each run the ad's action once.
    QCOMPARE(source->actions, 3);
    QCOMPARE(window.descriptionsOpened, 0);
  }

 private:
  // Replaces the feed that init served. Each caller does this before building ListWindow.
  void serveEpisodes(int count) {
    std::vector<FeedItem> items;
    for (int i = 0; i < count; ++i) {
      items.push_back({"Episode " + std::to_string(i), "http://127.0.0.1:9/", "d",
                       "Tue, 02 Dec 2014 10:00:00 -0500", ""});
    }
    fixture_->serveFeed(items);
  }

  std::unique_ptr<ScreenFixture> fixture_;
  AppInformation information_;
  std::unique_ptr<ScreenServices> services_;
};

QTEST_MAIN(ListAboutMailBannerTest)
#include "ListAboutMailBannerTest.moc"
