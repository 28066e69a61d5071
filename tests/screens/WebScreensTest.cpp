/*
 * Checks which address each web screen asks its view to load and what the loaded page shows. The
 * player percent-escapes web addresses and loads nothing for other schemes, hostless or empty
 * ones. White space from a parsed feed or the site setting never reaches the host, and setUrl
 * after showing changes nothing. The description screen renders under the app's own scheme with
 * scripts off, with the page font, and for very long texts. Each test builds screens from a fresh
 * ScreenFixture, and views exist only once a screen is shown.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include "feed/FeedReader.h"
#include "screens/DescriptionViewController.h"
#include "screens/EpisodeViewController.h"
#include "screens/SegueHandOver.h"
#include "screens/WebViewController.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "tests/support/PageHost.h"
#include "ui/WebView.h"

using namespace farrowcast;
using farrowcast::test::PageHost;
using farrowcast::test::ScreenFixture;

namespace {

// The page's text once it has loaded; empty when it did not load.
QString loadedText(WebView& view) {
  // The first argument of the first loadFinished emission is the ok flag, so a failed load or a
  // 20-second timeout gives an empty string.
  QSignalSpy finished(&view, &QWebEngineView::loadFinished);
  if (!finished.wait(20000) || !finished.front().front().toBool()) {
    return {};
  }
  QString text;
  bool done = false;
  view.page()->toPlainText([&](const QString& plain) {
    text = plain;
    done = true;
  });
  // The text is returned only if the asynchronous callback ran within 10 seconds.
  return QTest::qWaitFor([&] { return done; }, 10000) ? text : QString();
}

// An item as a real feed is written: pretty-printed, so a line end and indentation follow every element,
// and an enclosure address with a blank before it (as in the corpus's leading_space_url.rss).
std::string prettyPrintedFeed(const PageHost& host) {
  // The link element is followed by a line end and six blanks, which the test checks are kept in
  // the record. The enclosure address starts with a blank and has a space inside "episode 1".
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<rss version=\"2.0\">\n"
         "  <channel>\n"
         "    <title>Farrowcast</title>\n"
         "    <item>\n"
         "      <title>Episode 1</title>\n"
         "      <link>" +
         host.url("/episode.html") +
         "</link>\n"
         "      <description>The first one</description>\n"
         "      <pubDate>Tue, 03 Jun 2014 09:39:21 GMT</pubDate>\n"
         "      <enclosure url=\" " +
         host.url("/audio/episode 1.mp3") +
         "\" type=\"audio/mpeg\"/>\n"
         "    </item>\n"
         "  </channel>\n"
         "</rss>\n";
}

// The first request target the host saw, once one came.
std::string firstTarget(const PageHost& host) {
  (void)QTest::qWaitFor([&] { return !host.targets().empty(); }, 20000);
  // A copy of the host's targets, taken after waiting up to 20 seconds for the first request; it
  // is empty when none came.
  const std::vector<std::string> targets = host.targets();
  return targets.empty() ? std::string() : targets.front();
}

}  // namespace

class WebScreensTest final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenFixture> fixture_;

 private slots:
  // A fresh fixture for every test and data row, released in cleanup.
  void init() { fixture_ = std::make_unique<ScreenFixture>(); }
  void cleanup() { fixture_.reset(); }

  // Blanks become %20 and é becomes its UTF-8 bytes %C3%A9. Existing escapes, the query and the
  // anchor pass unchanged. javascript, file, data, ftp, hostless and empty addresses request
  // nothing.
  void player_loads_web_addresses_escaped_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("requested");
    QTest::newRow("blanks_become_percent_20")
        << "http://127.0.0.1:9/audio/episode 1 final.mp3"
        << QByteArray("http://127.0.0.1:9/audio/episode%201%20final.mp3");
    QTest::newRow("non_ascii_as_utf8_bytes") << QString::fromUtf8("https://127.0.0.1:9/caf\u00e9.mp3")
                                             << QByteArray("https://127.0.0.1:9/caf%C3%A9.mp3");
    QTest::newRow("escapes_and_anchor_kept")
        << "http://127.0.0.1:9/a%20b.mp3?x=1#t=10" << QByteArray("http://127.0.0.1:9/a%20b.mp3?x=1#t=10");
    QTest::newRow("javascript_loads_nothing") << "javascript:alert(1)" << QByteArray();
    QTest::newRow("file_loads_nothing") << "file:///etc/passwd" << QByteArray();
    QTest::newRow("data_loads_nothing") << "data:text/html,<b>hi</b>" << QByteArray();
    QTest::newRow("ftp_loads_nothing") << "ftp://127.0.0.1/episode.mp3" << QByteArray();
    QTest::newRow("no_host_loads_nothing") << "http:episode.mp3" << QByteArray();
    QTest::newRow("empty_loads_nothing") << "" << QByteArray();
  }
  // The requested address is compared byte for byte in encoded form; for rejected rows the view
  // must also be empty or on about:blank.
  void player_loads_web_addresses_escaped() {
    QFETCH(QString, url);
    QFETCH(QByteArray, requested);
    EpisodeViewController player(fixture_->services());
    player.setUrl(url);
    player.show();
    QVERIFY(player.isViewLoaded());
    QCOMPARE(player.webView()->requestedUrl().toEncoded(), requested);
    if (requested.isEmpty()) {
      QVERIFY(player.webView()->url().isEmpty() || player.webView()->url() == QUrl("about:blank"));
    }
  }

  // The three sources of padding are the feed's link, the enclosure address and the site setting
  // padded with tabs and line ends.
  void surrounding_white_space_never_reaches_the_host_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("page_link_followed_by_indentation") << "episodePage" << QByteArray("/episode.html");
    QTest::newRow("audio_with_a_blank_before_and_one_inside")
        << "episodePlay" << QByteArray("/audio/episode%201.mp3");
    QTest::newRow("site_setting_padded_with_tabs_and_line_ends") << "site" << QByteArray("/site/");
  }
  // The host serves all three targets. The site screen reads the padded showSiteAddress from a
  // copy of the services, and the other two screens take their address from SegueHandOver for item
  // 0 of the parsed feed.
  void surrounding_white_space_never_reaches_the_host() {
    QFETCH(QString, screen);
    QFETCH(QByteArray, target);
    PageHost host;
    host.setPage("/episode.html", "<p>page</p>");
    host.setPage("/audio/episode 1.mp3", "<p>audio</p>");
    host.setPage("/site/", "<p>site</p>");

    FeedReader reader;
    QVERIFY(reader.parse(prettyPrintedFeed(host)));
    QVERIFY(reader.finish());
    QCOMPARE(reader.feeds().size(), std::size_t(1));
    // The record keeps the link as collected; only the address the view asks for is trimmed.
    QVERIFY(QByteArray::fromStdString(reader.feeds().front().link.str()).endsWith("\n      "));

    ScreenServices services = fixture_->services();
    services.showSiteAddress = "\t " + host.url("/site/") + " \r\n";
    std::unique_ptr<ScreenController> opened;
    WebView* view = nullptr;
    if (screen == "site") {
      auto site = std::make_unique<WebViewController>(services);
      site->show();
      view = site->webView();
      opened = std::move(site);
    } else {
      const auto handOver =
          SegueHandOver::choose(screen.toStdString(), 0, std::nullopt, EpisodeRecords(reader.feeds()));
      QVERIFY(handOver.has_value());
      auto player = std::make_unique<EpisodeViewController>(fixture_->services());
      player->setUrl(QString::fromStdString(handOver->value));
      player->show();
      view = player->webView();
      opened = std::move(player);
    }
    QVERIFY(view != nullptr);
    // The first target the host saw must be the trimmed path, with the inner blank
    // percent-encoded.
    QCOMPARE(QByteArray::fromStdString(firstTarget(host)), target);
  }

  // The second setUrl comes after show has started the load, so the requested address stays the
  // first one.
  void url_set_after_the_view_loaded_loads_nothing_new() {
    EpisodeViewController player(fixture_->services());
    player.setUrl(QString("http://127.0.0.1:9/one.mp3"));
    player.show();
    player.setUrl(QString("http://127.0.0.1:9/two.mp3"));
    QCOMPARE(player.webView()->requestedUrl(), QUrl("http://127.0.0.1:9/one.mp3"));
  }

  // The address passed to setUrl is not used; the site screen requests its site address once
  // shown.
  void site_screen_loads_the_site_whatever_its_url() {
    WebViewController site(fixture_->services());
    site.setUrl(QString("http://127.0.0.1:9/episode/1"));
    QVERIFY(site.webView() == nullptr);  // the engine starts only when the screen shows
    site.show();
    QCOMPARE(site.webView()->requestedUrl(), QUrl("http://127.0.0.1:9/site/"));
  }

  // The file name holds a blank, and it is loaded through the show server's address.
  void player_plays_from_the_show() {
    fixture_->writeShowFile("episode 1.html", "<html><body><p>Now playing</p></body></html>");
    EpisodeViewController player(fixture_->services());
    player.setUrl(QString::fromStdString(fixture_->server().showUrl() + "episode 1.html"));
    player.show();
    QCOMPARE(loadedText(*player.webView()).trimmed(), QString("Now playing"));
  }

  // Format signs and per-cent signs pass through untouched, entities are decoded as markup, an
  // empty description gives empty text, and the script leaves "before" in place.
  void description_shows_the_text_unchanged_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    QTest::newRow("format_signs_and_per_cent") << "<p>100% sure: %@ %d %s</p>"
                                               << "100% sure: %@ %d %s";
    QTest::newRow("entities_are_markup")
        << "<p>Caf&eacute; &amp; <b>tea</b></p>" << QString::fromUtf8("Café & tea");
    QTest::newRow("empty_gives_an_empty_body") << ""
                                               << "";
    QTest::newRow("scripts_do_not_run")
        << "<p id=\"p\">before</p><script>document.getElementById('p').textContent='ran'</script>"
        << "before";
  }
  void description_shows_the_text_unchanged() {
    QFETCH(QString, description);
    QFETCH(QString, text);
    DescriptionViewController screen(fixture_->services());
    screen.setDescription(description);
    screen.show();
    // The description is loaded under the app's own page scheme, not from a web address.
    QCOMPARE(screen.webView()->requestedUrl().scheme(), QString("farrowcast-page"));
    QCOMPARE(loadedText(*screen.webView()).trimmed(), text);
  }

  // After the load, the page's HTML is fetched asynchronously and must contain the body font rule.
  void description_uses_the_page_font() {
    DescriptionViewController screen(fixture_->services());
    screen.setDescription("<p>text</p>");
    screen.show();
    QVERIFY(!loadedText(*screen.webView()).isEmpty());
    QString html;
    bool done = false;
    screen.webView()->page()->toHtml([&](const QString& page) {
      html = page;
      done = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
    QVERIFY2(html.contains("body {font-family: \"helvetica\"; font-size: 12;}"), qPrintable(html));
  }

  // Each paragraph is 3 + 1000 + 4 = 1007 bytes, and 2500 of them plus the 14-byte end paragraph
  // make 2517514 bytes, above 2097152 bytes (2 MiB).
  void long_description_still_shows() {
    const QString paragraph = "<p>" + QString(1000, QChar('x')) + "</p>";
    QString description;
    for (int i = 0; i < 2500; ++i) {
      description += paragraph;
    }
    description += "<p>the end</p>";
    QVERIFY(description.toUtf8().size() > 2 * 1024 * 1024);
    DescriptionViewController screen(fixture_->services());
    screen.setDescription(description);
    screen.show();
    QVERIFY(loadedText(*screen.webView()).trimmed().endsWith("the end"));
  }
};

// The moc include is needed because WebScreensTest is declared in this file.
QTEST_MAIN(WebScreensTest)
#include "WebScreensTest.moc"
