#include "feed/FeedReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;

// Both given by the build.
const fs::path kGolden = FARROWCAST_FEED_GOLDEN;
const fs::path kCorpus = FARROWCAST_FEED_CORPUS;

using test::readBytes;

// A plain reference for farrowcast-feed's JSON strings: besides what JSON requires, DEL, the C1 controls, the
// line separators and the bidirectional embeddings, overrides and isolates are \u escapes.
void quote(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escape = [&](unsigned point) {
    out += "\\u";
    for (const int shift : {12, 8, 4, 0}) {
      out += kHex[(point >> shift) & 0xf];
    }
  };
  out += '"';
  for (std::size_t index = 0; index < value.size(); ++index) {
    const char c = value[index];
    const auto byte = [&](std::size_t at) {
      return at < value.size() ? static_cast<unsigned char>(value[at]) : 0u;
    };
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte(index) < 0x20 || byte(index) == 0x7F) {
      escape(byte(index));
    } else if (byte(index) == 0xC2 && byte(index + 1) >= 0x80 && byte(index + 1) <= 0x9F) {
      escape(byte(++index));
    } else if (byte(index) == 0xE2 && byte(index + 1) == 0x80 && byte(index + 2) >= 0xA8 &&
               byte(index + 2) <= 0xAE) {
      escape(0x2000 + byte(index + 2) - 0x80);
      index += 2;
    } else if (byte(index) == 0xE2 && byte(index + 1) == 0x81 && byte(index + 2) >= 0xA6 &&
               byte(index + 2) <= 0xA9) {
      escape(0x2040 + byte(index + 2) - 0x80);
      index += 2;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The records in the golden files' form (the form farrowcast-feed prints).
std::string render(const std::vector<Episode>& feeds) {
  if (feeds.empty()) {
    return "[]\n";
  }
  std::string out = "[";
  for (const Episode& episode : feeds) {
    out += &episode == &feeds.front() ? "\n  {" : ",\n  {";
    for (const std::string_view key :
         {Episode::kTitle, Episode::kLink, Episode::kDescription, Episode::kPubDate, Episode::kMp3}) {
      if (const auto value = episode.find(key)) {
        out += key == Episode::kTitle ? "\"" : ", \"";
        out += key;
        out += "\": ";
        quote(out, *value);
      }
    }
    out += '}';
  }
  return out + "\n]\n";
}

struct Outcome {
  std::vector<Episode> feeds;
  int endDocumentCalls = 0;
  bool broken = false;
};

// Reads document in runs of chunkSize bytes (0: all at once).
Outcome readDocument(const std::string& document, std::size_t chunkSize) {
  Outcome outcome;
  FeedReader reader([&outcome] { ++outcome.endDocumentCalls; });
  std::string_view rest = document;
  const std::size_t step = chunkSize == 0 ? std::max<std::size_t>(rest.size(), 1) : chunkSize;
  while (!rest.empty()) {
    const std::string_view run = rest.substr(0, step);
    rest.remove_prefix(run.size());
    if (!reader.parse(run)) {
      break;
    }
  }
  reader.finish();
  outcome.feeds = reader.feeds();
  outcome.broken = reader.broken();
  return outcome;
}

struct GoldenRow {
  std::string name;
  std::size_t chunkSize;
};

std::vector<GoldenRow> goldenRows() {
  std::vector<GoldenRow> rows;
  for (const auto& entry : fs::directory_iterator(kGolden)) {
    if (entry.path().extension() == ".xml") {
      for (const std::size_t chunkSize : {0, 1, 7}) {
        rows.push_back({entry.path().stem().string(), chunkSize});
      }
    }
  }
  std::sort(rows.begin(), rows.end(), [](const GoldenRow& a, const GoldenRow& b) {
    return std::tie(a.name, a.chunkSize) < std::tie(b.name, b.chunkSize);
  });
  return rows;
}

// Documents that break off or break a rule of XML: they keep their records but never end.
const std::set<std::string> kBroken = {
    "broken_inside_third_item_keeps_two_records", "recursive_entity_refused_earlier_records_kept",
    "billion_laughs_refused_earlier_records_kept", "invalid_utf8_stops_earlier_records_kept",
    "undefined_entity_stops_earlier_records_kept"};

class FeedReaderGoldenTest : public testing::TestWithParam<GoldenRow> {};

// The records of each golden document, read whole or in small runs, match its expected records, and the end
// of the document is reported once for a complete document and never for a broken one.
TEST_P(FeedReaderGoldenTest, ReadsExpectedRecords) {
  const GoldenRow& row = GetParam();
  const Outcome outcome = readDocument(readBytes(kGolden / (row.name + ".xml")), row.chunkSize);
  EXPECT_EQ(render(outcome.feeds), readBytes(kGolden / (row.name + ".json")));
  const bool broken = kBroken.count(row.name) > 0;
  EXPECT_EQ(outcome.broken, broken);
  EXPECT_EQ(outcome.endDocumentCalls, broken ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Golden, FeedReaderGoldenTest, testing::ValuesIn(goldenRows()),
                         [](const testing::TestParamInfo<GoldenRow>& row) {
                           return row.param.name + "_chunk" + std::to_string(row.param.chunkSize);
                         });

class FeedReaderTest : public testing::Test {};

// Every corpus document reads without a crash, and the same records come out however the bytes are cut;
// the few with expected records match them.
TEST_F(FeedReaderTest, ReadsCorpus) {
  ASSERT_TRUE(fs::is_directory(kCorpus)) << "no corpus at " << kCorpus << " (set FARROWCAST_FEED_CORPUS)";
  int documents = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") {
      continue;
    }
    SCOPED_TRACE(entry.path().string());
    const std::string document = readBytes(entry.path());
    const Outcome whole = readDocument(document, 0);
    EXPECT_EQ(render(readDocument(document, 3).feeds), render(whole.feeds));
    const fs::path expected = kGolden / "corpus" / fs::relative(entry.path(), kCorpus).concat(".json");
    if (fs::exists(expected)) {
      EXPECT_EQ(render(whole.feeds), readBytes(expected));
    }
    ++documents;
  }
  EXPECT_GT(documents, 0);
}

// A record stays open to text until the next item starts; only then is it settled and can be handed over,
// and text arriving later still extends the records that are not.
TEST_F(FeedReaderTest, HandsOverOnlySettledRecords) {
  FeedReader reader;
  ASSERT_TRUE(reader.parse("<rss><channel><item><title>A</title></item>\n"));
  EXPECT_EQ(reader.settledCount(), 0u);
  EXPECT_TRUE(reader.takeSettled().empty());
  ASSERT_TRUE(reader.parse("<item><title>B</title></item>"));
  EXPECT_EQ(reader.settledCount(), 1u);
  const std::vector<Episode> taken = reader.takeSettled();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].title, "A\n");
  ASSERT_TRUE(reader.parse(" tail</channel></rss>"));
  ASSERT_EQ(reader.feeds().size(), 1u);
  EXPECT_EQ(reader.feeds()[0].title, "B tail");
  EXPECT_TRUE(reader.finish());
  EXPECT_EQ(reader.settledCount(), 1u);
  EXPECT_EQ(reader.takeSettled()[0].title, "B tail");
}

// Once a document is broken or finished, later bytes change nothing and do not end it again.
TEST_F(FeedReaderTest, IgnoresBytesAfterTheEnd) {
  int ends = 0;
  FeedReader reader([&ends] { ++ends; });
  ASSERT_TRUE(reader.parse("<rss><item><title>A</title></item></rss>"));
  EXPECT_TRUE(reader.finish());
  EXPECT_FALSE(reader.parse("<item><title>B</title></item>"));
  EXPECT_FALSE(reader.finish());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(reader.feeds().size(), 1u);

  FeedReader broken;
  EXPECT_FALSE(broken.parse("<rss><item></rss>"));
  ASSERT_TRUE(broken.problem().has_value());
  EXPECT_EQ(broken.problem()->line, 1u);
  EXPECT_FALSE(broken.parse("<item></item>"));
  EXPECT_TRUE(broken.feeds().empty());
}

// Items that end one inside another hold one text between them: 20,000 nested items and the text that
// follows their ends keep a single copy however many records reach it.
TEST_F(FeedReaderTest, NestedItemEndsHoldOneText) {
  constexpr int kDepth = 20000;
  const std::string tail(50000, 't');
  std::string document = "<rss><channel>";
  for (int index = 0; index < kDepth; ++index) {
    document += "<item>";
  }
  document += "<title>x</title>";
  for (int index = 0; index < kDepth; ++index) {
    document += "</item>";
  }
  document += tail + "<item><title>Next</title></item></channel></rss>";
  FeedReader reader;
  ASSERT_TRUE(reader.parse(document));
  ASSERT_TRUE(reader.finish());
  const std::vector<Episode>& feeds = reader.feeds();
  ASSERT_EQ(feeds.size(), kDepth + 1u);
  EXPECT_EQ(feeds.front().title, "x" + tail);
  for (std::size_t index = 1; index < kDepth; ++index) {
    ASSERT_EQ(feeds[index].title.data(), feeds.front().title.data()) << "record " << index;
  }
  EXPECT_EQ(feeds.back().title, "Next");
}

// A text whose element comes back again and again within its item (title and link in turn, thousands of
// times) grows whole and in order, however the bytes arrive, though other texts are written between its
// pieces.
TEST_F(FeedReaderTest, ResumedTextsGrowWhole) {
  constexpr int kTurns = 6000;
  std::string document = "<rss><channel><item>";
  std::string title;
  std::string link;
  for (int turn = 0; turn < kTurns; ++turn) {
    const std::string n = std::to_string(turn);
    document += "<title>t" + n + "&amp;</title><link>l" + n + "</link>";
    title += "t" + n + "&";
    link += "l" + n;
  }
  document += "<pubDate>Mon</pubDate></item><item><title>Next</title></item></channel></rss>";
  for (const std::size_t chunkSize : {std::size_t{0}, std::size_t{7}, std::size_t{16 * 1024}}) {
    SCOPED_TRACE(chunkSize);
    const Outcome outcome = readDocument(document, chunkSize);
    ASSERT_EQ(outcome.feeds.size(), 2u);
    EXPECT_TRUE(outcome.feeds.front().title == title) << "title of " << outcome.feeds.front().title.size();
    EXPECT_TRUE(outcome.feeds.front().link == link) << "link of " << outcome.feeds.front().link.size();
    EXPECT_EQ(outcome.feeds.front().pubDate, "Mon");
    EXPECT_EQ(outcome.feeds.back().title, "Next");
  }
}

// Records that share a text keep sharing it while it outgrows block after block, and hold it, and every
// other text, after the reader that made them is gone.
TEST_F(FeedReaderTest, SharedTextOutgrowsBlocksAndOutlivesTheReader) {
  const std::string tail(5 << 20, 'z');
  std::vector<Episode> kept;
  {
    FeedReader reader;
    ASSERT_TRUE(reader.parse(
        "<rss><channel><item><title>First</title><link>L</link></item><item><item><item><title>x</title>"
        "</item></item>"));
    std::string_view rest = tail;
    while (!rest.empty()) {
      ASSERT_TRUE(reader.parse(rest.substr(0, 16 * 1024)));
      rest.remove_prefix(std::min<std::size_t>(rest.size(), 16 * 1024));
    }
    ASSERT_TRUE(reader.parse("</item><item><title>Next</title></item></channel></rss>"));
    ASSERT_TRUE(reader.finish());
    kept = reader.feeds();
  }
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept[0].title, "First");
  EXPECT_EQ(kept[0].link, "L");
  for (std::size_t index = 1; index < 4; ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(kept[index].title == "x" + tail) << "title of " << kept[index].title.size() << " bytes";
    EXPECT_EQ(kept[index].title.data(), kept[1].title.data());
  }
  EXPECT_EQ(kept[4].title, "Next");
}

struct LongTextRow {
  std::string name;
  // The text as written in the document, and as read.
  std::string written;
  std::string read;
};

LongTextRow repeated(std::string name, std::string_view written, std::string_view read, int times) {
  LongTextRow row{std::move(name), {}, {}};
  for (int index = 0; index < times; ++index) {
    row.written += written;
    row.read += read;
  }
  return row;
}

class FeedReaderLongTextTest : public testing::TestWithParam<LongTextRow> {};

// Texts far longer than any single run the parser reports, made of thousands of short runs (entity
// references) or of long ones, come out whole and in order however the bytes arrive, beside the other texts
// of their item and the text after its end.
TEST_P(FeedReaderLongTextTest, ReadsLongTextWhole) {
  const LongTextRow& row = GetParam();
  const std::string document = "<rss><channel><item><title>A</title><description>" + row.written +
                               "</description><title>B</title><pubDate>" + row.written + "</pubDate></item>" +
                               row.written + "<item><title>Next</title></item></channel></rss>";
  for (const std::size_t chunkSize : {std::size_t{0}, std::size_t{7}, std::size_t{16 * 1024}}) {
    SCOPED_TRACE(chunkSize);
    const Outcome outcome = readDocument(document, chunkSize);
    ASSERT_FALSE(outcome.broken);
    ASSERT_EQ(outcome.feeds.size(), 2u);
    const Episode& first = outcome.feeds.front();
    EXPECT_EQ(first.title, "AB");
    EXPECT_TRUE(first.description == row.read) << "description of " << first.description.size() << " bytes";
    EXPECT_TRUE(first.pubDate == row.read + row.read) << "pubDate of " << first.pubDate.size() << " bytes";
    EXPECT_EQ(outcome.feeds.back().title, "Next");
  }
}

INSTANTIATE_TEST_SUITE_P(LongTexts, FeedReaderLongTextTest,
                         testing::Values(repeated("entity_references_200_kib", "&amp;x&#233;&lt;",
                                                  "&x\xc3\xa9<", 40000),
                                         repeated("plain_text_200_kib", "plain text ", "plain text ", 20000),
                                         repeated("long_and_short_runs", std::string(70000, 'r') + "&quot;\n",
                                                  std::string(70000, 'r') + "\"\n", 4)),
                         [](const testing::TestParamInfo<LongTextRow>& row) { return row.param.name; });

constexpr std::size_t kMiB = 1 << 20;

struct TokenRow {
  std::string name;
  // The document around one giant token; "@" marks where the token's filler goes.
  std::string shape;
  std::size_t filler;
  bool refused;
};

std::string giantDocument(const TokenRow& row) {
  const auto at = row.shape.find('@');
  std::string document = row.shape.substr(0, at);
  if (row.name.find("start_tag") != std::string::npos) {
    for (std::size_t index = 0; document.size() < at + row.filler; ++index) {
      document += " a" + std::to_string(index) + "=\"\"";
    }
  } else {
    document.append(row.filler, 'g');
  }
  return document + row.shape.substr(at + 1);
}

class FeedReaderTokenTest : public testing::TestWithParam<TokenRow> {};

// A single token is read whole up to 4 MiB, however thinly its bytes arrive; past that the document ends
// as a broken one, keeping the records that ended before.
TEST_P(FeedReaderTokenTest, ReadsOrRefusesGiantToken) {
  const TokenRow& row = GetParam();
  const std::string document =
      "<rss><channel><item><title>Before</title></item>" + giantDocument(row) + "</channel></rss>";
  FeedReader reader;
  std::string_view rest = document;
  while (!rest.empty()) {
    const std::string_view run = rest.substr(0, 16 * 1024);
    rest.remove_prefix(run.size());
    if (!reader.parse(run)) {
      break;
    }
  }
  EXPECT_EQ(reader.finish(), !row.refused);
  ASSERT_EQ(reader.broken(), row.refused);
  if (row.refused) {
    EXPECT_NE(reader.problem()->message.find("token longer than"), std::string::npos);
    ASSERT_EQ(reader.feeds().size(), 1u);
  } else {
    ASSERT_EQ(reader.feeds().size(), 2u);
  }
  EXPECT_EQ(reader.feeds().front().title, "Before");
  // A start tag is measured whole; other tokens by as much as the parser held unfinished at once.
  if (row.refused) {
    EXPECT_GT(reader.longestToken(), FeedReader::kMaxTokenBytes);
  } else if (row.name.find("cdata") != std::string::npos) {
    EXPECT_LT(reader.longestToken(), kMiB);
  } else if (row.name.find("comment") != std::string::npos) {
    EXPECT_GE(reader.longestToken(), row.filler / 2);
    EXPECT_LE(reader.longestToken(), row.filler + 7);
  } else {
    EXPECT_GE(reader.longestToken(), row.filler);
    EXPECT_LE(reader.longestToken(), row.filler + 40);
  }
  if (!row.refused && row.name.find("attribute") != std::string::npos) {
    ASSERT_TRUE(reader.feeds().back().mp3);
    EXPECT_EQ(reader.feeds().back().mp3->size(), row.filler);
  }
}

INSTANTIATE_TEST_SUITE_P(
    GiantTokens, FeedReaderTokenTest,
    testing::Values(
        TokenRow{"attribute_of_2_mib_read", "<item><enclosure url=\"@\"/></item>", 2 * kMiB, false},
        TokenRow{"comment_of_2_mib_read", "<item><!--@--></item>", 2 * kMiB, false},
        TokenRow{"start_tag_of_2_mib_read", "<item><enclosure@/></item>", 2 * kMiB, false},
        TokenRow{"cdata_of_20_mib_read", "<item><description><![CDATA[@]]></description></item>", 20 * kMiB,
                 false},
        TokenRow{"attribute_of_5_mib_refused", "<item><enclosure url=\"@\"/></item>", 5 * kMiB, true},
        TokenRow{"comment_of_5_mib_refused", "<item><!--@--></item>", 5 * kMiB, true},
        TokenRow{"start_tag_of_5_mib_refused", "<item><enclosure@/></item>", 5 * kMiB, true}),
    [](const testing::TestParamInfo<TokenRow>& row) { return row.param.name; });

}  // namespace
}  // namespace farrowcast
