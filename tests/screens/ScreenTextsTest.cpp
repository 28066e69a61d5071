/*
 * Table-driven checks of pure text helpers: the share sentence, the description page, percent
 * escaping and end trimming of addresses, and the choice of what a segue hands over. Inputs and
 * expectations are QByteArray columns, so raw bytes such as broken UTF-8, control bytes and
 * embedded NULs pass unchanged through toStdString into the code under test. Each data function
 * pairs one input with the exact bytes expected back, and the test function compares them byte for
 * byte.
 */
#include <QTest>

#include "platform/UrlEscaping.h"
#include "screens/DescriptionPage.h"
#include "screens/SegueHandOver.h"
#include "screens/ShareText.h"

using namespace farrowcast;

namespace {

// Appended after the share sentence; share_text expects it verbatim at the end.
const std::string kSite = "http://127.0.0.1:47831/";

Episode episode(std::string n, std::optional<std::string> mp3) {
  Episode record;
  record.title = "title " + n;
  record.link = "http://show.test/" + n;
  record.description = "<p>description " + n + "</p>";
  record.pubDate = "Tue, 02 Dec 2014 10:00:00 -0500\n";
  record.mp3 = std::move(mp3);
  return record;
}

}  // namespace

class ScreenTextsTest final : public QObject {
  Q_OBJECT

 private slots:
  // The sentence is "Listening to Farrowcast " + trimmed title + ", " + site, so an empty or blank
  // title still keeps the blank before the comma.
  void share_text_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("blanks_and_line_ends_around_the_title_go")
        << QByteArray("\n    Episode 12: Hello  \n")
        << QByteArray("Listening to Farrowcast Episode 12: Hello, ");
    QTest::newRow("empty_label_keeps_blank_and_comma")
        << QByteArray("") << QByteArray("Listening to Farrowcast , ");
    QTest::newRow("only_white_space_is_like_empty")
        << QByteArray(" \t\r\n ") << QByteArray("Listening to Farrowcast , ");
    QTest::newRow("inner_white_space_stays")
        << QByteArray("Two  blanks\n  and a line end")
        << QByteArray("Listening to Farrowcast Two  blanks\n  and a line end, ");
    QTest::newRow("unicode_spaces_at_the_ends_go") << QByteArray(
                                                          "\xC2\xA0\xE2\x80\xA8"
                                                          "Caf\xC3\xA9\xE3\x80\x80")
                                                   << QByteArray("Listening to Farrowcast Caf\xC3\xA9, ");
    QTest::newRow("percent_and_format_signs_stay")
        << QByteArray(" 100% %@ ") << QByteArray("Listening to Farrowcast 100% %@, ");
    // A lone lead byte at the end is not a space, so it is kept rather than trimmed or replaced.
    QTest::newRow("broken_utf8_at_the_end_is_kept")
        << QByteArray("Title \xC3") << QByteArray("Listening to Farrowcast Title \xC3, ");
  }
  void share_text() {
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(ShareText::compose(title.toStdString(), kSite)),
             expected + QByteArray::fromStdString(kSite));
  }

  // The description is placed in the body unchanged: no escaping of markup, no formatting of %
  // signs and no trimming.
  void description_page_data() {
    QTest::addColumn<QByteArray>("description");
    QTest::newRow("markup_is_kept") << QByteArray(
        "<p>Hello <a href=\"http://x.test/\">link</a> &amp; more</p>");
    QTest::newRow("format_signs_are_values") << QByteArray("100% sure, %@ and %d and %s");
    QTest::newRow("empty_gives_an_empty_body") << QByteArray("");
    QTest::newRow("blanks_and_line_ends_are_kept") << QByteArray("\n   text \n");
  }
  void description_page() {
    QFETCH(QByteArray, description);
    // The template's blanks before each line end are part of the expected bytes.
    const std::string expected =
        "<html> \n<head> \n<style type=\"text/css\"> \nbody {font-family: \"helvetica\"; font-size: "
        "12;}\n</style> "
        "\n</head> \n<body>" +
        description.toStdString() + "</body> \n</html>";
    QCOMPARE(QByteArray::fromStdString(DescriptionPage::compose(description.toStdString())),
             QByteArray::fromStdString(expected));
  }

  void url_escaping_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("blanks_become_percent_20")
        << QByteArray("http://show.test/audio/episode 12 final.mp3")
        << QByteArray("http://show.test/audio/episode%2012%20final.mp3");
    QTest::newRow("non_ascii_escaped_as_utf8_bytes")
        << QByteArray("http://show.test/caf\xC3\xA9.mp3") << QByteArray("http://show.test/caf%C3%A9.mp3");
    QTest::newRow("existing_escapes_are_kept")
        << QByteArray("http://show.test/a%20b%2Fc.mp3") << QByteArray("http://show.test/a%20b%2Fc.mp3");
    QTest::newRow("query_and_anchor_are_kept") << QByteArray("https://show.test/p?a=1&b=x,y;z#part-2")
                                               << QByteArray("https://show.test/p?a=1&b=x,y;z#part-2");
    QTest::newRow("lone_percent_is_escaped")
        << QByteArray("http://show.test/100%.mp3") << QByteArray("http://show.test/100%25.mp3");
    // A % not followed by two hex digits becomes %25: "%4" turns into "%254", whose %25 is then
    // valid and survives the second pass.
    QTest::newRow("half_escape_is_escaped")
        << QByteArray("http://show.test/%4") << QByteArray("http://show.test/%254");
    QTest::newRow("quotes_and_brackets_are_escaped")
        << QByteArray("http://show.test/\"<x>\"{|}\\^`")
        << QByteArray("http://show.test/%22%3Cx%3E%22%7B%7C%7D%5C%5E%60");
    // Escaping does not trim: the leading line end and blank and the trailing line end are escaped
    // like any inner byte.
    QTest::newRow("line_ends_and_tabs_are_escaped")
        << QByteArray("\n http://show.test/a\tb\n") << QByteArray("%0A%20http://show.test/a%09b%0A");
    QTest::newRow("empty_stays_empty") << QByteArray("") << QByteArray("");
  }
  void url_escaping() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, expected);
    // Each row is escaped twice; the second pass must return the first pass's result, so escapes
    // already present are never escaped again.
    const std::string once = UrlEscaping::addPercentEscapes(address.toStdString());
    QCOMPARE(QByteArray::fromStdString(once), expected);
    QCOMPARE(UrlEscaping::addPercentEscapes(once), once);
  }

  void address_ends_trimmed_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("trimmed");
    QTest::newRow("indentation_after_a_pretty_printed_link")
        << QByteArray("http://show.test/episode.html\n      ") << QByteArray("http://show.test/episode.html");
    QTest::newRow("blank_before_an_enclosure_address")
        << QByteArray(" http://show.test/a.mp3") << QByteArray("http://show.test/a.mp3");
    // Explicit lengths keep the embedded NUL bytes: 4 control bytes, a blank, the 17-byte address
    // and 2 more bytes make 24.
    QTest::newRow("tabs_returns_and_controls_at_both_ends")
        << QByteArray("\t\r\n\x01 http://show.test/\x1f\x00", 24) << QByteArray("http://show.test/");
    // Trimming stops at the last byte that is neither a control byte nor a blank; 0x7f counts as
    // neither here, so it and the bytes before it stay.
    QTest::newRow("delete_after_is_kept_as_a_browser_keeps_it")
        << QByteArray("http://show.test/\x1f\x00\x7f", 20) << QByteArray("http://show.test/\x1f\x00\x7f", 20);
    QTest::newRow("inner_white_space_stays")
        << QByteArray("\nhttp://show.test/a b\tc\nd \n") << QByteArray("http://show.test/a b\tc\nd");
    QTest::newRow("non_breaking_space_is_no_control")
        << QByteArray("http://show.test/\xC2\xA0") << QByteArray("http://show.test/\xC2\xA0");
    QTest::newRow("only_white_space_gives_nothing") << QByteArray(" \n\t ") << QByteArray("");
  }
  void address_ends_trimmed() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, trimmed);
    // Built from data and size, so the NULs inside are part of the view instead of ending it.
    const std::string_view text(address.constData(), static_cast<std::size_t>(address.size()));
    QCOMPARE(QByteArray::fromStdString(std::string(UrlEscaping::trimEnds(text))), trimmed);
  }

  // Three records: 1 and 3 have mp3 addresses and 2 has none. Play and page use the sender's tag
  // as a zero-based index, so tag 2 gives record 3's mp3 and tag 1 gives record 2's link; desc
  // uses the selected row instead, so row 1 gives description 2.
  void segue_hand_over_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<int>("senderTag");    // -1: no tag
    QTest::addColumn<int>("selectedRow");  // -1: no selection
    QTest::addColumn<bool>("handsOver");
    QTest::addColumn<int>("property");
    QTest::addColumn<QString>("value");
    const int url = int(SegueHandOver::Property::Url);
    const int desc = int(SegueHandOver::Property::Description);
    QTest::newRow("play_hands_the_tagged_rows_mp3")
        << "episodePlay" << 2 << 0 << true << url << "http://a.test/3.mp3";
    QTest::newRow("page_hands_the_tagged_rows_link")
        << "episodePage" << 1 << 0 << true << url << "http://show.test/2";
    QTest::newRow("desc_takes_the_selected_row_not_the_tag")
        << "episodeDesc" << 0 << 1 << true << desc << "<p>description 2</p>";
    // Tag 1 points at record 2, which has no mp3.
    QTest::newRow("play_without_mp3_hands_nothing") << "episodePlay" << 1 << -1 << false << 0 << "";
    // With three records, index 3 is past the end.
    QTest::newRow("tag_past_the_end_hands_nothing") << "episodePlay" << 3 << -1 << false << 0 << "";
    QTest::newRow("negative_tag_hands_nothing") << "episodePage" << -5 << -1 << false << 0 << "";
    QTest::newRow("sender_without_tag_hands_nothing") << "episodePage" << -1 << 1 << false << 0 << "";
    QTest::newRow("desc_without_selection_hands_nothing") << "episodeDesc" << 1 << -1 << false << 0 << "";
    QTest::newRow("selection_past_the_end_hands_nothing") << "episodeDesc" << 1 << 7 << false << 0 << "";
    QTest::newRow("other_identifier_hands_nothing") << "episodeShare" << 0 << 0 << false << 0 << "";
  }
  void segue_hand_over() {
    QFETCH(QString, identifier);
    QFETCH(int, senderTag);
    QFETCH(int, selectedRow);
    QFETCH(bool, handsOver);
    QFETCH(int, property);
    QFETCH(QString, value);
    const EpisodeRecords feeds(std::vector<Episode>{episode("1", "http://a.test/1.mp3"),
                                                    episode("2", std::nullopt),
                                                    episode("3", "http://a.test/3.mp3")});
    const auto tag = senderTag == -1 ? std::nullopt : std::optional<int>(senderTag);
    const auto selected = selectedRow == -1 ? std::nullopt : std::optional<int>(selectedRow);
    const auto handOver = SegueHandOver::choose(identifier.toStdString(), tag, selected, feeds);
    QCOMPARE(handOver.has_value(), handsOver);
    // property and value are checked only when something is handed over; the rows that expect
    // nothing leave 0 and an empty string.
    if (handOver) {
      QCOMPARE(int(handOver->property), property);
      QCOMPARE(QString::fromStdString(handOver->value), value);
    }
  }
};

QTEST_MAIN(ScreenTextsTest)
#include "ScreenTextsTest.moc"
