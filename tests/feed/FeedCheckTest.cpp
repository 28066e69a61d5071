/*
 * Checks FeedCheck, which reads an RSS document and reports findings about its items and about the
 * document as a whole. Helpers build pretty-printed items and wrap them in a channel. seen()
 * reduces each FeedFinding to kind, position, text, problem bits and locales, so rows compare with
 * ==. The static check() handles a whole document at once. The instance form takes the bytes in
 * runs through take(), hands each finding to a callback, and is closed with finish().
 */
#include "feed/FeedCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace farrowcast {
namespace {

using Kind = FeedFinding::Kind;

// A pretty-printed item, as real feeds write them; fields left empty are left out.
std::string item(const std::string& title, const std::string& date, const std::string& audio,
                 const std::string& link = "http://show.test/1.html") {
  std::string text = "    <item>\n      <title>" + title + "</title>\n";
  // An empty field leaves its element out entirely. The rows treat that as a missing link, date or
  // enclosure; for example, an empty link gives a PageAddress finding with empty text.
  if (!link.empty()) {
    text += "      <link>" + link + "</link>\n";
  }
  if (!date.empty()) {
    text += "      <pubDate>" + date + "</pubDate>\n";
  }
  if (!audio.empty()) {
    // A self-closing enclosure; an empty audio argument leaves the item with no enclosure at all.
    text += "      <enclosure url=\"" + audio + "\" type=\"audio/mpeg\"/>\n";
  }
  return text + "    </item>\n";
}

// Places the items after the channel's own title, inside an RSS 2.0 root.
std::string feed(const std::string& items) {
  return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">\n  <channel>\n    <title>Show</title>\n" + items +
         "  </channel>\n</rss>\n";
}

constexpr const char* kDate = "Tue, 02 Dec 2014 10:00:00 -0500";
// A September date, which the rows expect en_GB not to show.
constexpr const char* kSeptember = "Tue, 02 Sep 2014 10:00:00 -0500";
constexpr const char* kAudio = "http://show.test/1.mp3";

// One finding, in the few fields a row names.
struct Seen {
  Kind kind;
  // The 1-based item number, or 0 for findings about the whole document such as NotWellFormed,
  // LongToken and OverDownloadCap.
  std::size_t position;
  std::string text;
  // A bit set of the address problems below, combined with |.
  unsigned problems = 0;
  // The locales in which the item's date is not shown.
  std::vector<std::string> locales = {};

  // Compares every field, so the defaulted problems and locales must match as well.
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << FeedFinding::kindName(seen.kind) << " at " << seen.position << " \"" << seen.text << "\" problems "
       << seen.problems;
  for (const std::string& locale : seen.locales) {
    *out << " " << locale;
  }
}

// Keeps only the fields Seen holds, so rows need not spell out byte counts, lines or titles.
std::vector<Seen> seen(const std::vector<FeedFinding>& findings) {
  std::vector<Seen> result;
  for (const FeedFinding& finding : findings) {
    result.push_back(Seen{finding.kind, finding.position, finding.text, finding.problems, finding.locales});
  }
  return result;
}

struct CheckRow {
  const char* name;
  std::string document;
  std::vector<Seen> expected;
};

void PrintTo(const CheckRow& row, std::ostream* out) {
  *out << row.name;
}

class FeedCheckTest : public testing::TestWithParam<CheckRow> {};

TEST_P(FeedCheckTest, FindsWhatListenersWouldNotice) {
  // Runs with default options.
  EXPECT_EQ(seen(FeedCheck::check(GetParam().document, {})), GetParam().expected);
}

constexpr unsigned kNotWeb = FeedFinding::NotWeb;
constexpr unsigned kInnerSpace = FeedFinding::InnerSpace;
constexpr unsigned kEscaped = FeedFinding::Escaped;

// The rows show that white space around titles, dates and addresses is ignored, while white space
// inside an address counts as a problem and is reported as needing escapes. Existing percent
// escapes are accepted. Duplicate audio addresses are compared after trimming and with case kept,
// and the later item is named. Dates are tried in en_US and en_GB, and a missing date fails in
// both. A broken document yields a single NotWellFormed finding.
const CheckRow kRows[] = {
    {"sound_feed_has_no_findings",
     feed(item("One", kDate, kAudio) +
          item("Two", "Mon, 1 Dec 2014 10:00:00 +0000", "https://show.test/2.mp3")),
     {}},
    {"indentation_around_addresses_and_date_is_not_a_finding",
     feed(item("\n        One\n      ", "\n " + std::string(kDate) + "\n  ", " " + std::string(kAudio) + "\n",
               "\n  http://show.test/1.html  ")),
     {}},
    {"item_without_enclosure_has_no_audio", feed(item("One", kDate, "")), {{Kind::NoAudio, 1, ""}}},
    {"enclosure_without_url_has_no_audio",
     feed("<item><title>One</title><link>http://a.test/</link><pubDate>" + std::string(kDate) +
          "</pubDate><enclosure type=\"audio/mpeg\"/></item>"),
     {{Kind::NoAudio, 1, ""}}},
    {"september_is_not_shown_in_british_english",
     feed(item("One", kDate, kAudio) + item("Two", kSeptember, "http://show.test/2.mp3")),
     {{Kind::DateNotShown, 2, kSeptember, 0, {"en_GB"}}}},
    {"date_in_another_layout_is_shown_nowhere",
     feed(item("One", "2014-12-02T10:00:00Z", kAudio)),
     {{Kind::DateNotShown, 1, "2014-12-02T10:00:00Z", 0, {"en_US", "en_GB"}}}},
    {"missing_date_is_shown_nowhere",
     feed(item("One", "", kAudio)),
     {{Kind::DateNotShown, 1, "", 0, {"en_US", "en_GB"}}}},
    {"title_of_white_space_is_empty",
     feed(item(" \n\t\xC2\xA0 ", kDate, kAudio)),
     {{Kind::EmptyTitle, 1, ""}}},
    {"ftp_audio_loads_nothing",
     feed(item("One", kDate, "ftp://show.test/1.mp3")),
     {{Kind::AudioAddress, 1, "ftp://show.test/1.mp3", kNotWeb}}},
    {"relative_audio_loads_nothing",
     feed(item("One", kDate, "episodes/1.mp3")),
     {{Kind::AudioAddress, 1, "episodes/1.mp3", kNotWeb}}},
    {"empty_link_loads_nothing", feed(item("One", kDate, kAudio, "")), {{Kind::PageAddress, 1, "", kNotWeb}}},
    {"blank_inside_audio_is_escaped",
     feed(item("One", kDate, "http://show.test/my episode.mp3")),
     {{Kind::AudioAddress, 1, "http://show.test/my episode.mp3", kInnerSpace | kEscaped}}},
    {"line_break_inside_link_is_escaped",
     feed(item("One", kDate, kAudio, "http://show.test/a\n  b.html")),
     {{Kind::PageAddress, 1, "http://show.test/a\n  b.html", kInnerSpace | kEscaped}}},
    {"letters_beyond_ascii_are_escaped",
     feed(item("One", kDate, "http://show.test/caf\xC3\xA9.mp3")),
     {{Kind::AudioAddress, 1, "http://show.test/caf\xC3\xA9.mp3", kEscaped}}},
    {"existing_escapes_stay", feed(item("One", kDate, "http://show.test/my%20episode.mp3")), {}},
    {"file_address_with_blank_has_every_problem",
     feed(item("One", kDate, "file:///my show.mp3")),
     {{Kind::AudioAddress, 1, "file:///my show.mp3", kNotWeb | kInnerSpace | kEscaped}}},
    {"same_audio_twice_is_a_duplicate",
     feed(item("One", kDate, kAudio) + item("Two", kDate, "http://show.test/2.mp3") +
          item("Three", kDate, " " + std::string(kAudio))),
     {{Kind::DuplicateAudio, 3, kAudio}}},
    {"audio_differing_in_case_is_no_duplicate",
     feed(item("One", kDate, kAudio) + item("Two", kDate, "http://show.test/1.MP3")),
     {}},
    {"broken_document_keeps_items_before",
     "<rss><channel>" + item("One", kDate, kAudio) + "<item><title>Two</title></channel>",
     {{Kind::NotWellFormed, 0, ""}}},
    {"no_xml_at_all_is_broken", "just text", {{Kind::NotWellFormed, 0, ""}}},
};

// Names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Feeds, FeedCheckTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<CheckRow>& row) { return row.param.name; });

// Findings name the item by its place and its trimmed title; the locales do not depend on the environment's.
TEST(FeedCheckFindingTest, NamesItemByPositionAndTrimmedTitle) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  // LC_ALL names German only while check runs. The English dates still give no DateNotShown
  // finding, so the check does not read dates in the environment's locale.
  const auto findings =
      FeedCheck::check(feed(item("One", kDate, kAudio) + item("\n  Two \n", kDate, "")), {});
  ::unsetenv("LC_ALL");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].kind, Kind::NoAudio);
  EXPECT_EQ(findings[0].position, 2u);
  // The title is reported trimmed of its surrounding line breaks and spaces.
  EXPECT_EQ(findings[0].title, "Two");
}

TEST(FeedCheckFindingTest, DuplicateNamesFirstItem) {
  const auto findings =
      FeedCheck::check(feed(item("One", kDate, kAudio) + item("Two", kDate, "http://show.test/2.mp3") +
                            item("Three", kDate, kAudio)),
                       {});
  ASSERT_EQ(findings.size(), 1u);
  // The finding names both the first item with the address and the later one that repeats it.
  EXPECT_EQ(findings[0].firstPosition, 1u);
  EXPECT_EQ(findings[0].position, 3u);
}

TEST(FeedCheckFindingTest, BrokenDocumentSaysWhereAndHowManyItemsShow) {
  const auto findings = FeedCheck::check("<rss><channel>\n" + item("One", kDate, kAudio) +
                                             item("Two", kDate, "http://show.test/2.mp3") +
                                             "<item><title>Three</wrong></item></channel></rss>",
                                         {});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].kind, Kind::NotWellFormed);
  // Counts only the two items that were complete before the error.
  EXPECT_EQ(findings[0].itemsShown, 2u);
  EXPECT_EQ(findings[0].line, 14u);
  EXPECT_EQ(findings[0].reason, "mismatched tag");
}

// Past the cap the app's download fails: the items that ended before it are shown and checked, whether the
// bytes come in one run or many.
TEST(FeedCheckFindingTest, FeedPastTheCapKeepsItemsBefore) {
  // The cap falls where item Four's title begins, so Four is cut off. Three items end before the
  // cap, and only Two's missing audio is reported; Four's is not.
  const std::string document = feed(item("One", kDate, kAudio) + item("Two", kDate, "") +
                                    item("Three", kDate, "http://show.test/3.mp3") + item("Four", kDate, ""));
  FeedCheck::Options options;
  options.downloadCap = document.find("Four");
  // Runs of 1 byte, 7 bytes and the whole document must give the same findings, so the result
  // cannot depend on how the bytes are split.
  for (const std::size_t run : {std::size_t{1}, std::size_t{7}, document.size()}) {
    std::vector<FeedFinding> found;
    FeedCheck check([&found](const FeedFinding& finding) { found.push_back(finding); }, options);
    std::string_view rest = document;
    // Stops at the first take() that returns false, so no bytes after that point are offered.
    while (!rest.empty() && check.take(rest.substr(0, run))) {
      // std::min keeps the last, shorter run from removing past the end.
      rest.remove_prefix(std::min(run, rest.size()));
    }
    check.finish();
    const auto findings = seen(found);
    ASSERT_EQ(findings, (std::vector<Seen>{{Kind::NoAudio, 2, ""}, {Kind::OverDownloadCap, 0, ""}})) << run;
    // The OverDownloadCap finding reports the cap as its byte count.
    EXPECT_EQ(found[1].bytes, options.downloadCap);
    EXPECT_EQ(found[1].itemsShown, 3u) << run;
    EXPECT_EQ(check.findingCount(), 2u);
    EXPECT_EQ(check.items(), 3u);
  }
}

TEST(FeedCheckFindingTest, FeedAtTheCapIsWhole) {
  const std::string document = feed(item("One", kDate, kAudio));
  FeedCheck::Options options;
  // A cap equal to the document's size gives no finding, so a document exactly at the cap counts
  // as whole.
  options.downloadCap = document.size();
  EXPECT_TRUE(FeedCheck::check(document, options).empty());
}

struct TokenRow {
  const char* name;
  std::string document;
  std::vector<Seen> expected;
};

void PrintTo(const TokenRow& row, std::ostream* out) {
  *out << row.name;
}

class FeedCheckTokenTest : public testing::TestWithParam<TokenRow> {};

// A token from a quarter of the reader's limit on is reported with its length; past the limit the reader
// stops there too.
TEST_P(FeedCheckTokenTest, ReportsTokensNearTheLimit) {
  // Runs with default options.
  const auto findings = FeedCheck::check(GetParam().document, {});
  EXPECT_EQ(seen(findings), GetParam().expected);
  for (const FeedFinding& finding : findings) {
    if (finding.kind == Kind::LongToken) {
      // Each LongToken finding reports a size of at least a quarter of the limit, and the limit
      // itself.
      EXPECT_GE(finding.bytes, FeedReader::kMaxTokenBytes / 4);
      EXPECT_EQ(finding.limit, FeedReader::kMaxTokenBytes);
    }
  }
}

constexpr std::size_t kMiB = 1 << 20;

// Half a MiB gives nothing. Two and three MiB each give a LongToken. Five MiB also ends the
// reading with NotWellFormed. Twenty MiB of element text gives nothing, so text between tags is
// not measured as a token.
const TokenRow kTokenRows[] = {
    {"audio_address_of_half_a_mib_is_fine",
     feed(item("One", kDate, "http://show.test/" + std::string(kMiB / 2, 'a'))),
     {}},
    {"audio_address_of_two_mib_is_near",
     feed(item("One", kDate, "http://show.test/" + std::string(2 * kMiB, 'a'))),
     {{Kind::LongToken, 0, ""}}},
    {"comment_of_three_mib_is_near",
     feed(item("One", kDate, kAudio) + "<!--" + std::string(3 * kMiB, 'c') + "-->"),
     {{Kind::LongToken, 0, ""}}},
    {"attribute_of_five_mib_stops_the_reader",
     feed(item("One", kDate, kAudio) + "<item><enclosure url=\"" + std::string(5 * kMiB, 'a') +
          "\"/></item>"),
     {{Kind::LongToken, 0, ""}, {Kind::NotWellFormed, 0, ""}}},
    {"description_of_twenty_mib_is_text_not_a_token",
     feed("<item><title>One</title><link>http://a.test/</link><pubDate>" + std::string(kDate) +
          "</pubDate><description>" + std::string(20 * kMiB, 'd') + "</description><enclosure url=\"" +
          kAudio + "\"/></item>"),
     {}},
};

INSTANTIATE_TEST_SUITE_P(Tokens, FeedCheckTokenTest, testing::ValuesIn(kTokenRows),
                         [](const testing::TestParamInfo<TokenRow>& row) { return row.param.name; });

}  // namespace
}  // namespace farrowcast
