/*
 * Checks that EpisodeRecords gives back exactly the episodes FeedReader produced, whether it is
 * built from a whole vector or filled piece by piece while the document is still arriving.
 * readWhole gives the expected list, and readInRuns feeds the same document in fixed-size slices.
 * compare checks the count, each record, whether mp3 is present, and an upper bound on textBytes.
 * The data rows come from two corpus folders and from generated documents: large, long, empty,
 * trailing-text and cut-off cases. A last test nests items so that thousands of records share one
 * title, and checks that the title is stored once.
 */
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "feed/Episode.h"
#include "feed/FeedReader.h"
#include "screens/EpisodeRecords.h"

using farrowcast::Episode;
using farrowcast::EpisodeRecords;
using farrowcast::FeedReader;

namespace {

// The reference reading is one parse of the whole document followed by finish, so no record is
// held back in the reader.
std::vector<Episode> readWhole(const std::string& document) {
  FeedReader reader;
  reader.parse(document);
  reader.finish();
  return reader.feeds();
}

// As the list reads: the document in runs, the settled records taken after each, the rest at the end.
EpisodeRecords readInRuns(const std::string& document, std::size_t run) {
  FeedReader reader;
  EpisodeRecords records;
  // substr clamps the last slice, so a 20-byte document with run 7 goes in as slices of 7, 7 and 6
  // bytes. A run of 7 splits tags and entities across parse calls.
  for (std::size_t at = 0; at < document.size(); at += run) {
    reader.parse(std::string_view(document).substr(at, run));
    records.append(reader.takeSettled());
  }
  // finish must come before the final feeds() call so that an item still open at the end is
  // settled. The size check in compare catches any record that takeSettled and feeds() both
  // returned.
  reader.finish();
  records.append(reader.feeds());
  return records;
}

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty string,
// because the stream iterator starts at its end.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Wraps item markup in a minimal RSS 2.0 channel, so generated rows differ only in their items.
std::string feedOf(const std::string& items) {
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">\n  <channel>\n    <title>Show</title>\n" + items +
         "  </channel>\n</rss>\n";
}

void compare(const EpisodeRecords& records, const std::vector<Episode>& expected) {
  QCOMPARE(records.size(), expected.size());
  std::size_t textBytes = 0;
  for (std::size_t index = 0; index < expected.size(); ++index) {
    // Held by value, so the comparison works whether operator[] builds an Episode or refers to a
    // stored one.
    const Episode record = records[index];
    const Episode& want = expected[index];
    QVERIFY2(record == want, qPrintable(QStringLiteral("record %1").arg(index)));
    // Checked on its own, so a failure separates a missing mp3 from an empty one.
    QCOMPARE(record.mp3.has_value(), want.mp3.has_value());
    // The sum is what the texts cost if each were stored separately. Sharing can only make
    // textBytes smaller.
    textBytes += want.title.size() + want.link.size() + want.description.size() + want.pubDate.size() +
                 (want.mp3 ? want.mp3->size() : 0);
  }
  // Nothing is kept twice where the records share nothing.
  QVERIFY(records.textBytes() <= textBytes);
}

}  // namespace

// The episode list's compact records: the values the reader read, byte for byte, however they arrive.
class EpisodeRecordsTest final : public QObject {
  Q_OBJECT

 private slots:
  // Adds one row per file in each corpus folder, named folder/file. The folder path comes from the
  // build through FARROWCAST_FEED_CORPUS.
  void every_value_equals_the_records_read_data() {
    QTest::addColumn<std::string>("document");
    for (const auto& folder : {"podcastparser", "syndication-rss2"}) {
      for (const auto& entry :
           std::filesystem::directory_iterator(std::filesystem::path(FARROWCAST_FEED_CORPUS) / folder)) {
        QTest::newRow((std::string(folder) + "/" + entry.path().filename().string()).c_str())
            << fileText(entry.path());
      }
    }
    std::string many;
    // 3000 items, each with an escaped ampersand, a link, a date and an enclosure, so the stored
    // text grows well past any single small buffer.
    for (int item = 0; item < 3000; ++item) {
      many += "    <item>\n      <title>Episode " + std::to_string(item) +
              " &amp; friends</title>\n      <link>http://127.0.0.1/e/" + std::to_string(item) +
              "</link>\n      <pubDate>Tue, 02 Dec 2014 10:00:00 -0500</pubDate>\n"
              "      <enclosure url=\"http://127.0.0.1/a/" +
              std::to_string(item) + ".mp3\"/>\n    </item>\n";
    }
    QTest::newRow("texts_filling_many_blocks") << feedOf(many);
    // A 200 KiB description and a 5000-byte title, followed by a second item, so the record after
    // the oversized texts is checked too.
    QTest::newRow("texts_longer_than_a_block")
        << feedOf("<item><description>" + std::string(200 * 1024, 'd') + "</description><title>" +
                  std::string(5000, 't') + "</title></item><item><title>after</title></item>");
    // With no url attribute, mp3 stays empty as an optional. The next row has an empty url, which
    // gives a present but empty mp3, and compare tells the two apart.
    QTest::newRow("enclosure_without_url_has_no_mp3")
        << feedOf("<item><title>a</title><enclosure length=\"3\"/></item>");
    QTest::newRow("enclosure_with_empty_url_has_an_empty_mp3")
        << feedOf("<item><title>a</title><enclosure url=\"\"/></item><item><title>b</title></item>");
    QTest::newRow("empty_items") << feedOf("<item></item><item/><item><title></title></item>");
    // Stray text sits between items and after the last one, so the expected records are whatever
    // the reader makes of it.
    QTest::newRow("text_after_the_end_extends_the_record")
        << feedOf("<item><title>a</title></item>tail<item><link>b</link></item>more");
    // Cutting at 120 bytes leaves the document without its closing tags, so finish has to settle
    // an unfinished item.
    QTest::newRow("document_breaking_off")
        << feedOf("<item><title>a</title></item><item><title>b").substr(0, 120);
  }
  // Each row is checked three ways: built from the vector, read in 7-byte runs and read in
  // 4096-byte runs.
  void every_value_equals_the_records_read() {
    QFETCH(std::string, document);
    const std::vector<Episode> expected = readWhole(document);
    compare(EpisodeRecords(expected), expected);
    for (const std::size_t run : {std::size_t(7), std::size_t(4096)}) {
      compare(readInRuns(document, run), expected);
    }
  }

  // Items that end without a new one starting give records that share their texts; a copy per record
  // would grow with the square of the document.
  void shared_texts_are_kept_once() {
    // All 2000 items are opened before any closes, with one title and one enclosure inside the
    // innermost. The reader gives 2000 records that carry the same texts.
    constexpr int kNested = 2000;
    const std::string title(10000, 't');
    std::string items;
    for (int item = 0; item < kNested; ++item) {
      items += "<item>";
    }
    items += "<title>" + title + "</title><enclosure url=\"http://127.0.0.1/a.mp3\"/>";
    for (int item = 0; item < kNested; ++item) {
      items += "</item>";
    }
    const std::string document = feedOf(items);
    const std::vector<Episode> expected = readWhole(document);
    QCOMPARE(expected.size(), std::size_t(kNested));
    for (const EpisodeRecords& records : {EpisodeRecords(expected), readInRuns(document, 4096)}) {
      QCOMPARE(records.size(), expected.size());
      // The stored total equals one 10000-byte title plus one url. Separate copies would come to
      // about 20 MB.
      QCOMPARE(records.textBytes(), expected.back().title.size() + expected.back().mp3->size());
      QVERIFY(records[0] == expected.front());
      // Only the first and last records are compared, which is enough to show that the shared text
      // reaches both ends.
      QVERIFY(records[kNested - 1] == expected.back());
    }
  }
};

// A GUI-less main is enough, because these tests make no widgets.
QTEST_GUILESS_MAIN(EpisodeRecordsTest)
#include "EpisodeRecordsTest.moc"
