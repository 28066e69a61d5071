/*
 * Builds synthetic RSS documents for the benchmarks and measures what the feed reader keeps of
 * them. Both generators write the same channel header through channelStart, then one item per
 * index whose words come from a Words sequence seeded with that index, so the same item count
 * always gives byte-identical text. recordText parses a finished document in one pass and sums the
 * text the resulting records hold.
 */
#include "bench/feed/FeedGenerator.h"

#include "feed/Episode.h"
#include "feed/FeedReader.h"

#include <cstdint>
#include <cstdio>

namespace farrowcast::bench {
namespace {

// Plain words mixed with escaped markup and entity and character references, so titles and
// descriptions carry references the reader has to resolve.
constexpr const char* kWords[] = {
    "show",    "episode", "guest",       "&amp;",  "talk",       "&#8217;s",  "music", "&quot;live&quot;",
    "radio",   "news",    "&lt;b&gt;",   "week",   "&lt;/b&gt;", "caf&#233;", "story", "&#8220;quote&#8221;",
    "history", "science", "&lt;br/&gt;", "people", "city",       "&#x2014;",  "notes", "interview"};

class Words final {
 public:
  // The seed is multiplied and offset by one, so item 0 starts from state 1 rather than 0 and
  // neighbouring items start far apart.
  explicit Words(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  const char* next() {
    // A 32-bit linear congruential step that wraps modulo 2^32; the word is picked from bits 16
    // and up, since the low bits of such a step repeat with short periods.
    state_ = state_ * 1664525u + 1013904223u;
    return kWords[(state_ >> 16) % (sizeof kWords / sizeof kWords[0])];
  }

 private:
  std::uint32_t state_;
};

// The document's start up to the first item: a channel with its title, link and description.
std::string channelStart(const char* rssAttributes, const char* title, const char* description) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"") + rssAttributes +
         ">\n  <channel>\n    <title>" + title +
         "</title>\n    <link>http://127.0.0.1/</link>\n    <description>" + description + "</description>\n";
}

// The names of an item's day and month in its pubDate, which cycle through the week and half the year.
const char* dayName(int item) {
  static constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  return kDays[item % 7];
}
const char* monthName(int item) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
  return kMonths[item % 6];
}

}  // namespace

std::string generateFeed(int items) {
  std::string feed =
      channelStart(" xmlns:media=\"urn:example:media\"", "Generated Show", "A show for measuring the reader");
  // About 2.6 kB per item plus room for the channel header and closing tags, so the appends below
  // seldom reallocate.
  feed.reserve(static_cast<std::size_t>(items) * 2600 + 1024);
  char line[256];
  for (int item = 0; item < items; ++item) {
    Words words(static_cast<std::uint32_t>(item));
    std::snprintf(line, sizeof line,
                  "    <item>\n      <title>Episode %d: %s %s &amp; %s</title>\n"
                  "      <link>http://127.0.0.1/episodes/%d</link>\n"
                  "      <guid isPermaLink=\"false\">episode-%d</guid>\n      <description>",
                  item, words.next(), words.next(), words.next(), item, item);
    feed += line;
    // Six escaped paragraphs of 40 words each make up most of an item's size.
    for (int paragraph = 0; paragraph < 6; ++paragraph) {
      feed += "&lt;p&gt;";
      for (int word = 0; word < 40; ++word) {
        feed += words.next();
        feed += ' ';
      }
      feed += "&lt;/p&gt;\n";
    }
    // Every date field comes from the index: item 30 gives "Wed, 03 Jan 2006 10:30:00 +0000", and
    // the day of month stays within 1 to 28, valid in any month.
    std::snprintf(
        line, sizeof line,
        "</description>\n      <pubDate>%s, %02d %s %d 10:%02d:00 +0000</pubDate>\n"
        "      <enclosure url=\"http://127.0.0.1/audio/%d.mp3\" length=\"%d\" type=\"audio/mpeg\"/>\n"
        "      <media:thumbnail url=\"http://127.0.0.1/art/%d.jpg\"/>\n    </item>\n",
        dayName(item), item % 28 + 1, monthName(item), 2000 + item % 24, item % 60, item, 1000000 + item,
        item);
    feed += line;
  }
  feed += "  </channel>\n</rss>\n";
  return feed;
}

std::string generateShortFeed(int items) {
  // No media namespace, guid or thumbnail here, and dates carry a -0500 zone.
  std::string feed = channelStart("", "Generated Daily Show", "A show with many short episodes");
  feed.reserve(static_cast<std::size_t>(items) * 300 + 1024);
  char line[512];
  for (int item = 0; item < items; ++item) {
    Words words(static_cast<std::uint32_t>(item));
    std::snprintf(line, sizeof line,
                  "    <item>\n      <title>Episode %d: %s &amp; %s</title>\n"
                  "      <link>http://127.0.0.1/e/%d</link>\n"
                  "      <description>Notes on %s and %s.</description>\n"
                  "      <pubDate>%s, %02d %s %d 10:%02d:00 -0500</pubDate>\n"
                  "      <enclosure url=\"http://127.0.0.1/a/%d.mp3\" length=\"%d\" type=\"audio/mpeg\"/>\n"
                  "    </item>\n",
                  item, words.next(), words.next(), item, words.next(), words.next(), dayName(item),
                  item % 28 + 1, monthName(item), 2000 + item % 24, item % 60, item, 1000000 + item);
    feed += line;
  }
  feed += "  </channel>\n</rss>\n";
  return feed;
}

RecordText recordText(const std::string& feed) {
  FeedReader reader;
  reader.parse(feed);
  reader.finish();
  RecordText text;
  // Sums title, link, description, pubDate and the mp3 address; a record without an mp3 adds
  // nothing for it.
  for (const Episode& episode : reader.feeds()) {
    text.bytes +=
        static_cast<double>(episode.title.size() + episode.link.size() + episode.description.size() +
                            episode.pubDate.size() + (episode.mp3 ? episode.mp3->size() : 0));
  }
  text.records = reader.feeds().size();
  return text;
}

}  // namespace farrowcast::bench
