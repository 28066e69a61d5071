/*
 * Drives the episode list through its window as a user would. Each case writes a feed into a new
 * show folder served on loopback and builds the list inside a navigation stack within tabs. It
 * then clicks, types or scrolls, and checks rows, pushed screens, log lines and the addresses
 * handed to the open service. The fixture's open service accepts http and https, so sharing
 * reaches it unless a case empties its schemes. Time zone and locale are fixed once so that the
 * converted dates match the expected texts, and the shipped face is registered as at app start.
 */
#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "screens/DescriptionViewController.h"
#include "screens/EpisodeCustomCell.h"
#include "screens/EpisodeViewController.h"
#include "screens/ListFace.h"
#include "screens/MainTableViewController.h"
#include "tests/qtsupport/ListInTabs.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "ui/AlertView.h"
#include "ui/DeviceIdiom.h"
#include "ui/FontBook.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/RefreshControl.h"
#include "ui/SegueRegistry.h"
#include "ui/SocialComposeSheet.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/ViewTag.h"
#include "ui/WebView.h"

using namespace farrowcast;
using farrowcast::test::FeedItem;
using farrowcast::test::ScreenFixture;

namespace {

// 10:00 at -0500 is 15:00 UTC, which is why the expected label reads 3:00 PM once TZ is UTC.
const std::string kDate = "Tue, 02 Dec 2014 10:00:00 -0500";
const QString kDateShownInUtc = "Tue, Dec 02, 2014 3:00 PM";

// The audio address holds an unencoded blank, which the player cases expect back unchanged.
// withAudio false leaves the enclosure out.
FeedItem item(int n, std::string pubDate = kDate, bool withAudio = true) {
  const std::string number = std::to_string(n);
  return FeedItem{"Episode " + number, "http://127.0.0.1:9/episode/" + number,
                  "<![CDATA[<p>About episode " + number + "</p>]]>", pubDate,
                  withAudio ? "http://127.0.0.1:9/audio/episode " + number + ".mp3" : ""};
}

// The list in a navigation stack inside tabs, with the segues to the player and the description.
struct ListWindow : test::ListInTabs {
  // Both episodePlay and episodePage make a player screen, so the cases tell them apart only by
  // the address the player receives.
  explicit ListWindow(ScreenServices& services) : ListInTabs(services) {
    segues.registerSegue("episodePlay", [&] { return std::make_unique<EpisodeViewController>(services); });
    segues.registerSegue("episodePage", [&] { return std::make_unique<EpisodeViewController>(services); });
    segues.registerSegue("episodeDesc",
                         [&] { return std::make_unique<DescriptionViewController>(services); });
  }
};

}  // namespace

class EpisodeListTest final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenFixture> fixture_;

 private slots:
  // Set before any list is built. LC_ALL C keeps day and month names in English, as the expected
  // date text has them.
  void initTestCase() {
    qputenv("TZ", "UTC");
    qputenv("LC_ALL", "C");
    // As the app does at start.
    QVERIFY(ListFace::registerStandIn());
  }
  // A new fixture for each case gives a new show folder, server and log. The idiom is reset
  // because sizes_follow_the_idiom changes it.
  void init() {
    fixture_ = std::make_unique<ScreenFixture>();
    DeviceIdiom::setCurrent(UserInterfaceIdiom::Phone);
  }
  void cleanup() { fixture_.reset(); }

  void three_records_give_three_rows_and_play_hands_over_the_third_mp3() {
    fixture_->serveFeed({item(1), item(2), item(3)});
    ListWindow window(fixture_->services());
    QCOMPARE(window.list->numberOfSectionsInTableView(window.table()), 1);
    QCOMPARE(window.table().numberOfRowsInSection(0), 3);
    EpisodeCustomCell* third = window.cell(2);
    QVERIFY(third != nullptr);
    // The play, web and Twitter buttons carry the row index as their tag, and the Facebook button
    // carries none.
    QCOMPARE(viewTag(third->playButton()), std::optional<int>(2));
    QCOMPARE(viewTag(third->webButton()), std::optional<int>(2));
    QCOMPARE(viewTag(third->twitterButton()), std::optional<int>(2));
    QCOMPARE(viewTag(third->facebookButton()), std::nullopt);

    // Cleared so that only lines written by the press remain, since building the window already
    // logs fonts and rows.
    fixture_->log().clear();
    QTest::mouseClick(third->playButton(), Qt::LeftButton);
    auto* player = qobject_cast<EpisodeViewController*>(window.stack->topViewController());
    QVERIFY(player != nullptr);
    // The enclosure address comes back as the feed wrote it, blank included.
    QCOMPARE(player->url(), std::optional<QString>("http://127.0.0.1:9/audio/episode 3.mp3"));
    // The player may add a line of its own (no session bus for the desktop's media controls).
    QCOMPARE(fixture_->log().linesStartingWith("Pressed "), (std::vector<std::string>{"Pressed play\n"}));
  }

  // A user in the player clicks "Episodes", the tab already selected, and is back at the list; the player
  // is gone (and so stops playing).
  void click_on_the_episodes_tab_goes_from_the_player_back_to_the_list() {
    fixture_->serveFeed({item(1), item(2)});
    ListWindow window(fixture_->services());
    QTest::mouseClick(window.cell(1)->playButton(), Qt::LeftButton);
    // A QPointer, because the player is deleted once the stack goes back to the list.
    QPointer<ScreenController> player = window.stack->topViewController();
    QVERIFY(qobject_cast<EpisodeViewController*>(player.data()) != nullptr);
    TabBar* bar = window.tabs.tabBar();
    QCOMPARE(bar->tabText(0), QString("Episodes"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(window.stack->topViewController(), window.list);
    QCOMPARE(window.stack->depth(), 1);
    // The deletion may come later from the event loop, so this waits up to two seconds instead of
    // checking at once.
    QVERIFY(QTest::qWaitFor([&] { return player.isNull(); }, 2000));
    QVERIFY(window.list->isVisible());
  }

  void web_button_hands_over_the_rows_link() {
    fixture_->serveFeed({item(1), item(2)});
    ListWindow window(fixture_->services());
    fixture_->log().clear();
    QTest::mouseClick(window.cell(1)->webButton(), Qt::LeftButton);
    auto* page = qobject_cast<EpisodeViewController*>(window.stack->topViewController());
    QVERIFY(page != nullptr);
    QCOMPARE(page->url(), std::optional<QString>("http://127.0.0.1:9/episode/2"));
    // Exactly one line: the press of the web button, with nothing else logged.
    QCOMPARE(fixture_->log().lines(), (std::vector<std::string>{"Pressed web\n"}));
  }

  void episode_without_audio_opens_an_empty_player() {
    fixture_->serveFeed({item(1, kDate, false)});
    ListWindow window(fixture_->services());
    QTest::mouseClick(window.cell(0)->playButton(), Qt::LeftButton);
    auto* player = qobject_cast<EpisodeViewController*>(window.stack->topViewController());
    QVERIFY(player != nullptr);
    // No enclosure means no address at all, and the web view is never asked to load anything.
    QVERIFY(!player->url());
    QVERIFY(player->webView()->requestedUrl().isEmpty());
  }

  void selected_row_opens_its_description_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false;
    QTest::newRow("arrows_and_enter") << true;
  }
  void selected_row_opens_its_description() {
    QFETCH(bool, byKeyboard);
    fixture_->serveFeed({item(1), item(2), item(3)});
    ListWindow window(fixture_->services());
    // From no selection, the first Down selects row 0 and the second selects row 1, so Return
    // opens Episode 2, as the click does.
    if (byKeyboard) {
      window.table().setFocus();
      QTest::keyClick(&window.table(), Qt::Key_Down);
      QTest::keyClick(&window.table(), Qt::Key_Down);
      QTest::keyClick(&window.table(), Qt::Key_Return);
    } else {
      // The date label, not a button, is clicked, so the click reaches the row itself.
      QTest::mouseClick(window.cell(1)->dateLabel(), Qt::LeftButton);
    }
    auto* description = qobject_cast<DescriptionViewController*>(window.stack->topViewController());
    QVERIFY(description != nullptr);
    // The CDATA wrapper is gone, but the markup inside is kept as text.
    QCOMPARE(description->description(), QString("<p>About episode 2</p>"));
  }

  void load_logs_the_fonts_and_colours_the_bars() {
    fixture_->serveFeed({item(1)});
    ListWindow window(fixture_->services());
    const std::vector<std::string> lines = fixture_->log().lines();
    const QStringList families = FontBook::familyNames();
    // The first lines name each installed family in FontBook's order. One more line then gives the
    // show's font file and the face behind it.
    QVERIFY(lines.size() >= static_cast<std::size_t>(families.size()) + 1);
    for (int i = 0; i < families.size(); ++i) {
      QVERIFY2(QString::fromStdString(lines[static_cast<std::size_t>(i)]).contains(families[i]),
               lines[i].c_str());
    }
    // The face shipped in the show's face's stead is installed, and listed under the show's font file.
    QVERIFY(families.contains("Roboto Condensed"));
    QCOMPARE(lines[static_cast<std::size_t>(families.indexOf("Roboto Condensed"))],
             std::string("(Roboto Condensed Bold)"));
    QCOMPARE(lines[static_cast<std::size_t>(families.size())],
             std::string("tt0106m0.TTF: (Roboto Condensed Bold)"));
    QCOMPARE(window.stack->navigationBar()->backgroundColor(), QColor(Qt::black));
    // The tab tint as fractions: 0, 0.62 and 0.93 of full red, green and blue.
    QCOMPARE(window.tabs.tabBar()->tintColor(), QColor::fromRgbF(0, 0.62f, 0.93f, 1));
    QCOMPARE(window.tabs.tabBar()->backgroundColor(), QColor(Qt::black));
    // The rows come after the load steps: the converted date is the last line.
    QCOMPARE(QString::fromStdString(lines.back()), kDateShownInUtc);
  }

  void row_shows_the_title_as_collected_and_the_converted_date_data() {
    QTest::addColumn<QByteArray>("pubDate");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");
    QTest::newRow("feed_date_converts") << QByteArray(kDate.c_str()) << kDateShownInUtc << kDateShownInUtc;
    // A trailing line end and indentation, as a hand-written feed leaves them, do not stop the
    // conversion.
    QTest::newRow("date_with_line_end_and_indentation_converts")
        << QByteArray((kDate + "\n\t\t  ").c_str()) << kDateShownInUtc << kDateShownInUtc;
    // Dates not in the feed's English format leave the label empty and are logged as (null).
    QTest::newRow("numeric_date_leaves_the_label_empty") << QByteArray("2014-12-02") << QString() << "(null)";
    QTest::newRow("german_names_leave_the_label_empty")
        << QByteArray("Di, 02 Dez 2014 10:00:00 -0500") << QString() << "(null)";
  }
  void row_shows_the_title_as_collected_and_the_converted_date() {
    QFETCH(QByteArray, pubDate);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    FeedItem record = item(1, pubDate.toStdString());
    // Line breaks and indentation around the title, and doubled blanks inside it, are all kept in
    // the label.
    record.title = "\n      Episode 1:  the  start\n    ";
    fixture_->serveFeed({record});
    ListWindow window(fixture_->services());
    EpisodeCustomCell* cell = window.cell(0);
    QCOMPARE(cell->episodeLabel()->text(), QString("\n      Episode 1:  the  start\n    "));
    QCOMPARE(cell->dateLabel()->text(), shown);
    QCOMPARE(QString::fromStdString(fixture_->log().lines().back()), logged);
    // Drawn on one line: a title with line breaks does not make its label taller.
    QCOMPARE(cell->episodeLabel()->sizeHint().height(), cell->episodeLabel()->fontMetrics().height());
    // The accessible name drops the surrounding white space but keeps the doubled blanks inside.
    QCOMPARE(cell->accessibleName(), QString("Episode 1:  the  start"));
  }

  void reused_cell_keeps_nothing_of_its_earlier_row() {
    std::vector<FeedItem> items;
    for (int n = 0; n < 60; ++n) {
      // Even rows have a date and rows divisible by three have no audio. A reused cell must
      // therefore clear both the date and the address it showed before.
      items.push_back(item(n, n % 2 == 0 ? kDate : "not a date", n % 3 != 0));
    }
    fixture_->serveFeed(items);
    ListWindow window(fixture_->services());
    QPointer<EpisodeCustomCell> first = window.cell(0);
    QVERIFY(first);
    // Scrolling thirty rows down takes row 0 off screen, so its cell can serve a lower row.
    window.table().setContentOffset(QPoint(0, 30 * window.table().rowHeight()));
    std::optional<int> rowNow;
    for (const IndexPath& indexPath : window.table().indexPathsForVisibleRows()) {
      // An identity comparison: the same widget object, now showing another row.
      if (window.cell(indexPath.row) == first) {
        rowNow = indexPath.row;
      }
    }
    QVERIFY2(rowNow && *rowNow >= 30, "the first row's cell was not reused");
    const int row = *rowNow;
    QCOMPARE(first->episodeLabel()->text(), QString("Episode %1").arg(row));
    // For example, row 30 shows the date and opens a player without an address, while row 31 shows
    // an empty date and has an address.
    QCOMPARE(first->dateLabel()->text(), row % 2 == 0 ? kDateShownInUtc : QString());
    QCOMPARE(viewTag(first->playButton()), std::optional<int>(row));
    QCOMPARE(first->accessibleName(), QString("Episode %1").arg(row));
    QTest::mouseClick(first->playButton(), Qt::LeftButton);
    auto* player = qobject_cast<EpisodeViewController*>(window.stack->topViewController());
    QCOMPARE(player->url().has_value(), row % 3 != 0);
  }

  void refresh_shows_the_same_rows_without_reading_again() {
    fixture_->serveFeed({item(1), item(2), item(3)});
    ListWindow window(fixture_->services());
    // Served again with one item after the list was built, so three rows after the refresh show
    // that the feed was not read again.
    fixture_->serveFeed({item(1)});  // a new read would show one row
    fixture_->log().clear();
    // Activated and awaited so that the F5 key press reaches the focused table.
    window.tabs.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.tabs));
    window.table().setFocus();
    QTest::keyClick(&window.table(), Qt::Key_F5);
    // The first line after the key press is the end of the refresh.
    QCOMPARE(fixture_->log().lines().front(), std::string("Did finish refresh\n"));
    QCOMPARE(window.table().numberOfRowsInSection(0), 3);
    QCOMPARE(window.cell(2)->episodeLabel()->text(), QString("Episode 3"));
    QVERIFY(!window.list->refreshControl()->isRefreshing());
    QVERIFY(!window.list->refreshControl()->isVisible());
  }

  void unreachable_feed_gives_an_empty_list() {
    ListWindow window(fixture_->services());  // nothing served: 404
    QCOMPARE(window.table().numberOfRowsInSection(0), 0);
    QVERIFY(window.table().indexPathsForVisibleRows().empty());
  }

  void sizes_follow_the_idiom_data() {
    QTest::addColumn<int>("idiom");
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("phone") << int(UserInterfaceIdiom::Phone) << qreal(20);
    QTest::newRow("pad") << int(UserInterfaceIdiom::Pad) << qreal(28);
  }
  void sizes_follow_the_idiom() {
    QFETCH(int, idiom);
    QFETCH(qreal, pointSize);
    // Set before the window is built, and init resets it for the next case.
    DeviceIdiom::setCurrent(UserInterfaceIdiom(idiom));
    fixture_->serveFeed({item(1)});
    ListWindow window(fixture_->services());
    const bool pad = idiom == int(UserInterfaceIdiom::Pad);
    QVERIFY(window.table().rowHeight() > 0);
    // Only the pad's row is taller than 90 pixels.
    QCOMPARE(window.table().rowHeight() > 90, pad);
    // What the labels are really drawn with: the shipped face, bold, at the idiom's size.
    for (QLabel* label : {window.cell(0)->episodeLabel(), window.cell(0)->dateLabel()}) {
      // QFontInfo gives the font the system actually matched, not the one requested, so a missing
      // face would show here.
      const QFontInfo drawn(label->font());
      QCOMPARE(drawn.family(), QString("Roboto Condensed"));
      QCOMPARE(drawn.weight(), int(QFont::Bold));
      // Within half a point of 20 on a phone or 28 on a pad.
      QVERIFY2(qAbs(drawn.pointSizeF() - pointSize) < 0.5, qPrintable(QString::number(drawn.pointSizeF())));
    }
    // The whole row still fits: a title line and a date line.
    EpisodeCustomCell* cell = window.cell(0);
    QVERIFY(cell->episodeLabel()->fontMetrics().height() + cell->dateLabel()->fontMetrics().height() <=
            window.table().rowHeight());
  }

  // Without the face (the show's or the shipped one) the labels keep the default font and the log lists no
  // face under the show's font file.
  void labels_keep_the_default_font_without_the_face() {
    // Removes the face registered in initTestCase, along with any other application fonts.
    QFontDatabase::removeAllApplicationFonts();
    // If the desktop itself has the face, this case cannot run. The face is registered again
    // first, because QSKIP leaves the function at once.
    if (QFontDatabase::families().contains("Roboto Condensed")) {
      QVERIFY(ListFace::registerStandIn());
      QSKIP("this desktop has the face installed");
    }
    fixture_->serveFeed({item(1)});
    {
      ListWindow window(fixture_->services());
      // A cell built outside the list carries the default font to compare against.
      EpisodeCustomCell fresh(fixture_->services());
      QCOMPARE(window.cell(0)->episodeLabel()->font(), fresh.episodeLabel()->font());
      QCOMPARE(window.cell(0)->dateLabel()->font(), fresh.dateLabel()->font());
      const std::vector<std::string> lines = fixture_->log().lines();
      // The font-file line names no face.
      QVERIFY(std::find(lines.begin(), lines.end(), "tt0106m0.TTF: ()") != lines.end());
    }
    QVERIFY(ListFace::registerStandIn());
  }

  void controls_are_named_for_screen_readers() {
    fixture_->serveFeed({item(1)});
    ListWindow window(fixture_->services());
    EpisodeCustomCell* cell = window.cell(0);
    QCOMPARE(cell->playButton()->accessibleName(), QString("Play"));
    QCOMPARE(cell->webButton()->accessibleName(), QString("Web page"));
    QCOMPARE(cell->twitterButton()->accessibleName(), QString("Share on Twitter"));
    QCOMPARE(cell->facebookButton()->accessibleName(), QString("Share on Facebook"));
    QCOMPARE(cell->accessibleName(), QString("Episode 1"));
    QCOMPARE(window.stack->navigationBar()->backButton()->accessibleName(), QString("Back"));
    for (QToolButton* button :
         {cell->playButton(), cell->webButton(), cell->twitterButton(), cell->facebookButton()}) {
      QVERIFY(!button->icon().isNull());
      // Each of the four buttons can be reached with the Tab key.
      QVERIFY(button->focusPolicy() & Qt::TabFocus);
    }
    // Light text on the black row.
    QVERIFY(cell->episodeLabel()->palette().color(QPalette::WindowText).lightness() > 200);
  }

  void share_data() {
    QTest::addColumn<bool>("twitter");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("tweet") << true << "Pressed tweet\n"
                           << "https://twitter.com/intent/tweet?text=";
    // The Facebook address carries the fixture's site address, percent-encoded in u, before the
    // quoted text.
    QTest::newRow("facebook")
        << false << "Pressed facebook\n"
        << "https://www.facebook.com/sharer/sharer.php?u=http%3A%2F%2F127.0.0.1%3A9%2Fsite%2F&quote=";
  }
  void share() {
    QFETCH(bool, twitter);
    QFETCH(QString, logLine);
    QFETCH(QString, prefix);
    FeedItem record = item(1);
    // Character references and surrounding white space in the title: the sheet text must decode
    // the first and drop the second.
    record.title = "\n   Caf&#233; &amp; more  \n  ";
    fixture_->serveFeed({record});
    ListWindow window(fixture_->services());
    fixture_->log().clear();
    EpisodeCustomCell* cell = window.cell(0);
    QTest::mouseClick(twitter ? cell->twitterButton() : cell->facebookButton(), Qt::LeftButton);
    QCOMPARE(fixture_->log().lines(), (std::vector<std::string>{logLine.toStdString()}));
    auto* sheet = qobject_cast<SocialComposeSheet*>(window.list->presentedViewController());
    QVERIFY(sheet != nullptr);
    QVERIFY(sheet->isVisible());
    // Window-modal, so it blocks only the list's window.
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->text(),
             QString::fromUtf8("Listening to Farrowcast Café & more, http://127.0.0.1:9/site/"));
    // The user's edit, not the proposed text, is what gets posted.
    sheet->findChild<QPlainTextEdit*>("composeText")->setPlainText("edited #1");
    QTest::mouseClick(sheet->postButton(), Qt::LeftButton);
    QCOMPARE(fixture_->openService().opened().size(), 1);
    // The posted text is percent-encoded after the prefix: the blank becomes %20 and the hash %23.
    QCOMPARE(QString::fromLatin1(fixture_->openService().opened().front().toEncoded()),
             prefix + "edited%20%231");
  }

  void share_without_a_browser_shows_the_alert_data() {
    QTest::addColumn<bool>("twitter");
    QTest::addColumn<QString>("title");
    QTest::newRow("twitter") << true << "Could not connect to Twitter";
    QTest::newRow("facebook") << false << "Could not connect to Facebook";
  }
  void share_without_a_browser_shows_the_alert() {
    QFETCH(bool, twitter);
    QFETCH(QString, title);
    fixture_->serveFeed({item(1)});
    // No scheme can be opened, so sharing cannot reach a browser. This is set before the window is
    // built.
    fixture_->openService().setOpenableSchemes({});
    ListWindow window(fixture_->services());
    fixture_->log().clear();
    EpisodeCustomCell* cell = window.cell(0);
    QTest::mouseClick(twitter ? cell->twitterButton() : cell->facebookButton(), Qt::LeftButton);
    // No compose sheet is presented when nothing can open the share address.
    QVERIFY(window.list->presentedViewController() == nullptr);
    auto* alert = window.tabs.window()->findChild<AlertView*>();
    QVERIFY(alert != nullptr);
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->text(), title);
    QCOMPARE(alert->informativeText(), QString("Check your settings and try again"));
    QCOMPARE(alert->buttons().size(), 1);
    QCOMPARE(alert->cancelButton()->text(), QString("OK"));
    // Only the press is logged, and nothing is opened.
    QCOMPARE(fixture_->log().lines().size(), std::size_t(1));
    QVERIFY(fixture_->openService().opened().isEmpty());
    // Answered here so that the next case starts with no alert on screen.
    QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
  }
};

// A full widget application, unlike the banner and texts tests, since these cases show windows.
QTEST_MAIN(EpisodeListTest)
#include "EpisodeListTest.moc"
