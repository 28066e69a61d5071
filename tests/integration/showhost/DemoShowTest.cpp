/*
 * Loads the demo feed from the source tree before each test, parses it with expat into one summary
 * per item, and checks the feed's shape: the number of items, the enclosures and their files, the
 * date form and weekdays, and that links resolve. FeedCollector is handed to expat as user data.
 * Its start and end handlers keep a stack of open element names, so only direct children of an
 * item are recorded, and the character handler gathers text that each start tag clears. SetUp
 * keeps the parse error and the line where parsing stopped, and each test first asserts that there
 * was no error.
 */
#include <expat.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tools/devserver/ShowHost.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;

const fs::path kDemo = fs::path(FARROWCAST_SOURCE_DIR) / "resources" / "demo";
constexpr std::string_view kShowAddress = "http://127.0.0.1:47831";

// Text is keyed by child name, so a repeated child keeps its last value; enclosure holds the
// attributes of the last enclosure, and enclosures counts them all.
struct DemoItem {
  std::map<std::string, std::string> text;  // trimmed text of the item's plain children
  std::map<std::string, std::string> enclosure;
  int enclosures = 0;
};

// Collects what a check needs from the demo feed with plain expat; the app's reader is tested elsewhere.
struct FeedCollector {
  // Items in document order; path is the stack of open elements; text is the character data since
  // the last start tag.
  std::vector<DemoItem> items;
  std::vector<std::string> path;
  std::string text;
  // Name of the newest direct child of the open item; on each item's end it is pushed onto
  // lastChildren.
  std::string lastChildOfItem;
  std::vector<std::string> lastChildren;

  static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<FeedCollector*>(data);
    const std::string element = name;
    if (element == "item")
      self->items.emplace_back();
    // The new element is not pushed yet, so a back() of "item" means it is a direct child of an
    // item.
    if (self->path.size() >= 1 && self->path.back() == "item")
      self->lastChildOfItem = element;
    if (element == "enclosure" && !self->items.empty()) {
      ++self->items.back().enclosures;
      // Expat passes attributes as a null-terminated array of name, value pairs, hence the step of
      // two.
      for (int i = 0; attributes[i]; i += 2)
        self->items.back().enclosure[attributes[i]] = attributes[i + 1];
    }
    self->path.push_back(element);
    self->text.clear();
  }
  static void end(void* data, const XML_Char* name) {
    auto* self = static_cast<FeedCollector*>(data);
    // Popping first leaves the closing element's parent at back().
    self->path.pop_back();
    const std::string element = name;
    if (element == "item") {
      self->lastChildren.push_back(self->lastChildOfItem);
    } else if (!self->path.empty() && self->path.back() == "item") {
      // Trims spaces, newlines and tabs: "  Title \n" gives first 2 and last 6, so substr(2, 5) is
      // "Title"; text with only white space becomes "".
      const auto first = self->text.find_first_not_of(" \n\t");
      const auto last = self->text.find_last_not_of(" \n\t");
      self->items.back().text[element] =
          first == std::string::npos ? "" : self->text.substr(first, last - first + 1);
    }
  }
  static void characters(void* data, const XML_Char* s, int length) {
    // Expat may split one text run over several calls, and s is not null-terminated, so the length
    // is used and the text appended.
    static_cast<FeedCollector*>(data)->text.append(s, static_cast<size_t>(length));
  }
};

class DemoShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(kDemo / "farrowcast.xml", std::ios::binary);
    ASSERT_TRUE(in) << "missing " << (kDemo / "farrowcast.xml");
    feed_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &collector_);
    XML_SetElementHandler(parser, &FeedCollector::start, &FeedCollector::end);
    XML_SetCharacterDataHandler(parser, &FeedCollector::characters);
    // The whole feed is parsed in one call, with isFinal set to 1.
    const auto status = XML_Parse(parser, feed_.data(), static_cast<int>(feed_.size()), 1);
    // An empty error_ means the parse succeeded; errorLine_ is printed on failure.
    error_ = status == XML_STATUS_OK ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    errorLine_ = XML_GetCurrentLineNumber(parser);
    XML_ParserFree(parser);
  }

  std::string feed_;
  FeedCollector collector_;
  std::string error_;
  unsigned long errorLine_ = 0;
};

// The feed is well-formed RSS with about twenty episodes, exactly one of them without audio.
TEST_F(DemoShowTest, FeedIsWellFormedWithAboutTwentyEpisodes) {
  ASSERT_EQ(error_, "") << "line " << errorLine_;
  const auto& items = collector_.items;
  // Accepts 18 to 24 items.
  EXPECT_GE(items.size(), 18u);
  EXPECT_LE(items.size(), 24u);
  int withoutAudio = 0;
  for (const auto& item : items) {
    // at() throws when an item has no title, which fails the test.
    EXPECT_FALSE(item.text.at("title").empty());
    EXPECT_LE(item.enclosures, 1) << item.text.at("title");
    withoutAudio += item.enclosures == 0;
  }
  EXPECT_EQ(withoutAudio, 1);
  // Some items end with pubDate: its value then carries the white space after the item too.
  EXPECT_GE(std::count(collector_.lastChildren.begin(), collector_.lastChildren.end(), "pubDate"), 2);
  // These are checked in the raw bytes, because the parser has already turned them into plain
  // characters in the collected text.
  EXPECT_NE(feed_.find("<![CDATA["), std::string::npos);
  EXPECT_NE(feed_.find("&lt;p&gt;"), std::string::npos);
  EXPECT_NE(feed_.find("&amp;"), std::string::npos);
}

// Each enclosure names an mp3 in the audio folder at the show's address, with its true size.
TEST_F(DemoShowTest, EnclosuresPointAtAudioFilesWithTheirSizes) {
  ASSERT_EQ(error_, "");
  for (const auto& item : collector_.items) {
    if (item.enclosures == 0)
      continue;
    const std::string& url = item.enclosure.at("url");
    SCOPED_TRACE(url);
    const std::string prefix = std::string(kShowAddress) + "/audio/";
    // A compare result of 0 over the prefix length is a starts-with test.
    ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0);
    const fs::path file = kDemo / "audio" / url.substr(prefix.size());
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(item.enclosure.at("type"), "audio/mpeg");
    // The length attribute must equal the file's byte count in decimal.
    EXPECT_EQ(item.enclosure.at("length"), std::to_string(fs::file_size(file)));
  }
}

// Dates have the form the app reads, with the weekday that falls on that day.
TEST_F(DemoShowTest, DatesHaveTwoDigitDaysAndTrueWeekdays) {
  ASSERT_EQ(error_, "");
  static const std::regex form(
      R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d\d) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\d{4}) )"
      R"(\d\d:\d\d:\d\d [-+]\d{4}$)");
  static const std::vector<std::string> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const std::vector<std::string> weekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (const auto& item : collector_.items) {
    const std::string& date = item.text.at("pubDate");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(date, m, form)) << date;
    // The regex guarantees the month is in the list, so the index plus one is its number: "Mar"
    // gives 2 + 1 = 3.
    const auto month = std::find(months.begin(), months.end(), m[3].str()) - months.begin() + 1;
    const std::chrono::year_month_day day{std::chrono::year(std::stoi(m[4].str())),
                                          std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(static_cast<unsigned>(std::stoi(m[2].str())))};
    // ok() rejects days a month lacks, such as 31 Apr, before the weekday is computed.
    ASSERT_TRUE(day.ok()) << date;
    // c_encoding counts 0 for Sunday through 6 for Saturday, matching the order of weekdays.
    EXPECT_EQ(weekdays[std::chrono::weekday(std::chrono::sys_days(day)).c_encoding()], m[1].str()) << date;
  }
}

// Every episode link opens a page the show host has.
TEST_F(DemoShowTest, LinksOpenPagesOfTheSite) {
  ASSERT_EQ(error_, "");
  // No server is started; resolve is called directly on the demo folder.
  const devserver::ShowHost host(kDemo);
  for (const auto& item : collector_.items) {
    std::string link = item.text.at("link");
    SCOPED_TRACE(link);
    ASSERT_EQ(link.compare(0, kShowAddress.size(), kShowAddress), 0);
    link = link.substr(kShowAddress.size());
    // Drops the address and any fragment, so a link ending in "/episodes/#notes" is looked up as
    // "/episodes/"; without a '#', find gives npos and the whole path is kept.
    link = link.substr(0, link.find('#'));
    EXPECT_TRUE(host.resolve(link).has_value());
  }
  EXPECT_TRUE(host.resolve("/").has_value());
}

}  // namespace
}  // namespace farrowcast
