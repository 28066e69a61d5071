/*
 * Tests EpisodeRow::forRecord, which turns an Episode, a row index, a pad flag, a face name and a
 * DateConverter into one list row's labels, faces, tag and log line. Records come from corpus
 * files, from a small pretty-printed feed parsed at static initialization, or are built by hand.
 * initTestCase fixes the time zone and locale, so converted dates are the same on any machine.
 * Each data row gives the expected episode label with its whitespace kept, the date label or none,
 * the label point size and the log line.
 */
#include <QTest>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "feed/DateConverter.h"
#include "feed/Episode.h"
#include "feed/FeedReader.h"
#include "screens/EpisodeRow.h"
#include "screens/ListFace.h"

using farrowcast::DateConverter;
using farrowcast::Episode;
using farrowcast::EpisodeRow;
using farrowcast::FeedReader;

// These declarations let QTest::addColumn and QFETCH carry Episode and optional string columns.
Q_DECLARE_METATYPE(Episode)
Q_DECLARE_METATYPE(std::optional<std::string>)

namespace farrowcast {
// Shown by a failing comparison.
char* toString(const EpisodeRow::Face& face) {
  // Formats a face as "name at size" for QCOMPARE failure messages. QTest::toString returns a
  // newly allocated string that QTest then frees.
  return QTest::toString(QString::fromUtf8(face.name.data(), qsizetype(face.name.size())) +
                         QStringLiteral(" at ") + QString::number(face.pointSize));
}
}  // namespace farrowcast

namespace {

std::vector<Episode> read(std::string_view document) {
  FeedReader reader;
  reader.parse(document);
  reader.finish();
  return reader.feeds();
}

// The record at `index` of a corpus document, as the app's reader collects it.
Episode corpusRecord(const char* file, std::size_t index) {
  const std::string path = std::string(FARROWCAST_FEED_CORPUS) + "/" + file;
  std::ifstream in(path, std::ios::binary);
  const std::vector<Episode> records = read(std::string(std::istreambuf_iterator<char>(in), {}));
  // qFatal does not return, so records[index] is reached only for an index inside the vector.
  if (index >= records.size()) {
    qFatal("no record %zu in %s", index, path.c_str());
  }
  return records[index];
}

// Pretty-printed as a show's feed is: each value is followed by the line break and indentation of the next
// line.
const std::vector<Episode> kShowFeed = read(R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
  <channel>
    <title>Farrowcast</title>
    <item>
      <title><![CDATA[<b>Live</b> & <i>unplugged</i>]]></title>
      <pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate>
    </item>
    <item>
      <title>Q&amp;A: &lt;script&gt;alert(1)&lt;/script&gt; caf&#233;</title>
      <pubDate>Mon, 29 Dec 2014 10:00:00 -0500</pubDate>
    </item>
  </channel>
</rss>
)");

// Only title and pubDate are set, so every other Episode field keeps its default.
Episode handMade(std::string title, std::string pubDate) {
  Episode record;
  record.title = std::move(title);
  record.pubDate = std::move(pubDate);
  return record;
}

}  // namespace

// What a row of the episode list shows for a record, without widgets; the dates in UTC and the C locale.
class EpisodeRowTest final : public QObject {
  Q_OBJECT

  DateConverter dates_;

 private slots:
  // Runs before row(), so every conversion there sees UTC and the C locale. For example, 10:00 at
  // -0500 becomes 3:00 PM, as in the expected "Tue, Dec 02, 2014 3:00 PM".
  void initTestCase() {
    qputenv("TZ", "UTC");
    qputenv("LC_ALL", "C");
  }

  void row_data() {
    QTest::addColumn<Episode>("record");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("pad");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("episodeLabel");
    QTest::addColumn<std::optional<std::string>>("dateLabel");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<QString>("logLine");

    const QString standIn = farrowcast::ListFace::kStandInFaceName;
    // The label keeps the leading newline and tab and the trailing indentation exactly as the
    // reader collected them. No trimming is expected.
    QTest::newRow("title_keeps_the_line_break_and_indentation_of_a_pretty_printed_feed")
        << corpusRecord("syndication-rss2/linuxfr_forums.xml", 0) << 0 << false << standIn
        << QString::fromUtf8("\n\tserveur sql surchargé de maniére épisodique\n      ")
        << std::optional<std::string>("Thu, Sep 04, 2008 10:04 AM") << 20.0 << "Thu, Sep 04, 2008 10:04 AM";
    QTest::newRow("one_digit_day_converts")
        << corpusRecord("podcastparser/itunes_type.rss", 1) << 1 << false << standIn << "Episode 1\n        "
        << std::optional<std::string>("Mon, Jul 06, 2020 4:00 AM") << 20.0 << "Mon, Jul 06, 2020 4:00 AM";
    QTest::newRow("zone_named_gmt_converts")
        << corpusRecord("syndication-rss2/arstechnica.xml", 0) << 0 << false << standIn
        << "Movielink announces deal for UMPC exposure\n      "
        << std::optional<std::string>("Fri, Mar 10, 2006 8:17 PM") << 20.0 << "Fri, Mar 10, 2006 8:17 PM";
    // A date the converter does not accept gives no date label, and the log line reads "(null)". A
    // missing pubDate in the next row gives the same result.
    QTest::newRow("numeric_date_leaves_the_date_label_empty_and_logs_null")
        << corpusRecord("syndication-rss2/pennyarcade.xml", 0) << 0 << false << standIn
        << "News Post: Artwork\n\t\t\t" << std::optional<std::string>() << 20.0 << "(null)";
    QTest::newRow("item_without_a_date_leaves_the_date_label_empty_and_logs_null")
        << corpusRecord("syndication-rss2/enclosure.xml", 0) << 0 << false << standIn
        << "An item with enclosure\n            " << std::optional<std::string>() << 20.0 << "(null)";
    QTest::newRow("markup_in_cdata_is_shown_as_collected")
        << kShowFeed.at(0) << 0 << false << standIn << "<b>Live</b> & <i>unplugged</i>\n      "
        << std::optional<std::string>("Tue, Dec 02, 2014 3:00 PM") << 20.0 << "Tue, Dec 02, 2014 3:00 PM";
    QTest::newRow("escaped_markup_is_shown_as_the_reader_unescapes_it")
        << kShowFeed.at(1) << 1 << false << standIn
        << QString::fromUtf8("Q&A: <script>alert(1)</script> café\n      ")
        << std::optional<std::string>("Mon, Dec 29, 2014 3:00 PM") << 20.0 << "Mon, Dec 29, 2014 3:00 PM";
    // With pad set, only the point size changes from 20 to 28. The labels match the unpadded row
    // for the same record.
    QTest::newRow("pad_sets_both_labels_at_28_points")
        << kShowFeed.at(0) << 0 << true << standIn << "<b>Live</b> & <i>unplugged</i>\n      "
        << std::optional<std::string>("Tue, Dec 02, 2014 3:00 PM") << 28.0 << "Tue, Dec 02, 2014 3:00 PM";
    // Row 19 of the feed is passed as row 19, and the tag must repeat it.
    QTest::newRow("row_index_becomes_the_tag")
        << corpusRecord("syndication-rss2/linuxfr_forums.xml", 19) << 19 << false << standIn
        << QString::fromUtf8("\n\tGeForce 8500GT + driver propriétaire : Overscan\n      ")
        << std::optional<std::string>("Sun, Aug 31, 2008 2:13 PM") << 20.0 << "Sun, Aug 31, 2008 2:13 PM";
    QTest::newRow("show_face_when_the_desktop_has_it")
        << kShowFeed.at(1) << 1 << true << farrowcast::ListFace::kFaceName
        << QString::fromUtf8("Q&A: <script>alert(1)</script> café\n      ")
        << std::optional<std::string>("Mon, Dec 29, 2014 3:00 PM") << 28.0 << "Mon, Dec 29, 2014 3:00 PM";
    // A 20000-character title with a multi-byte UTF-8 character and surrounding whitespace. The
    // whole string must come back, and the date still converts despite the trailing newline and
    // spaces.
    const std::string longTitle = "\n    " + std::string(20000, 'x') + " \xe2\x80\x94 end\n  ";
    QTest::newRow("long_title_is_not_cut")
        << handMade(longTitle, "Tue, 02 Dec 2014 10:00:00 -0500\n    ") << 7 << false << standIn
        << QString::fromStdString(longTitle) << std::optional<std::string>("Tue, Dec 02, 2014 3:00 PM")
        << 20.0 << "Tue, Dec 02, 2014 3:00 PM";
  }
  void row() {
    QFETCH(Episode, record);
    QFETCH(int, row);
    QFETCH(bool, pad);
    QFETCH(QString, face);
    QFETCH(QString, episodeLabel);
    QFETCH(std::optional<std::string>, dateLabel);
    QFETCH(double, pointSize);
    QFETCH(QString, logLine);

    const std::string faceName = face.toStdString();
    // faceName is a std::string declared before the call, so the name passed in outlives the
    // returned row.
    const EpisodeRow shown = EpisodeRow::forRecord(record, row, pad, faceName, dates_);
    QCOMPARE(QString::fromUtf8(shown.episodeLabel.data(), qsizetype(shown.episodeLabel.size())),
             episodeLabel);
    QCOMPARE(shown.dateLabel.has_value(), dateLabel.has_value());
    QCOMPARE(QString::fromStdString(shown.dateLabel.value_or("")),
             QString::fromStdString(dateLabel.value_or("")));
    // labelFace is built from the given face name and the row's point size. textLabelFace is fixed
    // at Arial 11 whatever the face or pad.
    QCOMPARE(shown.labelFace, (EpisodeRow::Face{faceName, pointSize}));
    QCOMPARE(shown.textLabelFace, (EpisodeRow::Face{"Arial", 11}));
    QCOMPARE(shown.tag, row);
    // logLine() is called twice, once for its data and once for its size. The expected value is
    // the date label, or "(null)" when there is none.
    QCOMPARE(QString::fromUtf8(shown.logLine().data(), qsizetype(shown.logLine().size())), logLine);
  }
};

QTEST_GUILESS_MAIN(EpisodeRowTest)
#include "EpisodeRowTest.moc"
