/*
 * Hands downloaded bytes to a FeedReader, stops at the download cap, and checks each item the
 * reader settles before dropping it. Each item raises a running count that serves as its one-based
 * position in findings. Its title, date (through one DateConverter per configured locale), audio
 * and page addresses are checked, and audio addresses are remembered to find repeats. The feed
 * ends once, through finish or the cap; after that ended_ turns every call into nothing. The end
 * reports over-long tokens and, unless the cap cut it, a broken document, and every finding passes
 * through found.
 */
#include "feed/FeedCheck.h"

#include <algorithm>
#include <utility>

#include "platform/UrlEscaping.h"
#include "platform/Utf8.h"
#include "platform/WebAddress.h"

namespace farrowcast {
namespace {

// Bytes of 0x80 and above compare greater than 0x20 once unsigned, so UTF-8 text is not flagged
// here.
bool hasControlOrBlank(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

}  // namespace

// Short labels for each kind; a value outside the enumerators gives "unknown".
std::string_view FeedFinding::kindName(Kind kind) {
  switch (kind) {
    case Kind::NoAudio:
      return "no-audio";
    case Kind::DateNotShown:
      return "date";
    case Kind::EmptyTitle:
      return "empty-title";
    case Kind::AudioAddress:
      return "audio-address";
    case Kind::PageAddress:
      return "page-address";
    case Kind::DuplicateAudio:
      return "duplicate-audio";
    case Kind::OverDownloadCap:
      return "download-cap";
    case Kind::LongToken:
      return "long-token";
    case Kind::NotWellFormed:
      return "not-well-formed";
  }
  return "unknown";
}

FeedCheck::FeedCheck(Sink sink) : FeedCheck(std::move(sink), Options{}) {}

FeedCheck::FeedCheck(Sink sink, Options options) : sink_(std::move(sink)), options_(std::move(options)) {
  // One converter per locale, in the same order as dateLocales, so an index into dates_ names its
  // locale.
  for (const std::string& locale : options_.dateLocales) {
    dates_.push_back(std::make_unique<DateConverter>(locale));
  }
}

FeedCheck::~FeedCheck() = default;

bool FeedCheck::take(std::string_view bytes) {
  if (ended_) {
    return false;
  }
  // The download refuses the bytes that take a body past the cap; the reader never sees them.
  if (bytes.size() > options_.downloadCap - taken_) {
    reader_.parse(bytes.substr(0, static_cast<std::size_t>(options_.downloadCap - taken_)));
    stopAtCap();
    return false;
  }
  taken_ += bytes.size();
  const bool more = reader_.parse(bytes);
  checkSettled();
  return more;
}

void FeedCheck::finish() {
  if (ended_) {
    return;
  }
  // The ended_ guard above keeps a second finish, or one after the cap, from reporting anything
  // twice.
  reader_.finish();
  checkSettled();
  endOfFeed(true);
}

void FeedCheck::stopAtCap() {
  if (ended_) {
    return;
  }
  // The app's download fails here and the items that ended before are listed. Ending the document hands
  // the reader the bytes it held back, so that they count whatever runs they came in; the end it then
  // finds missing is the cap's doing.
  const bool brokenBefore = reader_.broken();
  reader_.finish();
  checkSettled();
  FeedFinding finding{FeedFinding::Kind::OverDownloadCap};
  finding.bytes = options_.downloadCap;
  finding.itemsShown = items_;
  found(finding);
  // A break found only because the cap cut the document is not reported.
  endOfFeed(brokenBefore);
}

void FeedCheck::endOfFeed(bool reportBreak) {
  ended_ = true;
  // With the default options this fires from a quarter of the reader's limit upward.
  if (reader_.longestToken() >= options_.nearTokenBytes) {
    FeedFinding finding{FeedFinding::Kind::LongToken};
    finding.bytes = reader_.longestToken();
    finding.limit = FeedReader::kMaxTokenBytes;
    found(finding);
  }
  const auto& problem = reader_.problem();
  if (problem && reportBreak) {
    FeedFinding finding{FeedFinding::Kind::NotWellFormed};
    finding.line = problem->line;
    finding.column = problem->column;
    finding.reason = problem->message;
    finding.itemsShown = items_;
    found(finding);
  }
}

void FeedCheck::checkSettled() {
  for (const Episode& episode : reader_.takeSettled()) {
    checkItem(episode);
  }
}

void FeedCheck::checkItem(const Episode& episode) {
  // Incremented first, so the first item is position 1 in its findings.
  ++items_;
  const std::string title(trimmedOfUnicodeSpace(episode.title));
  if (title.empty()) {
    found(FeedFinding{FeedFinding::Kind::EmptyTitle, items_, title});
  }
  FeedFinding date{FeedFinding::Kind::DateNotShown, items_, title,
                   std::string(trimmedOfUnicodeSpace(episode.pubDate))};
  for (std::size_t index = 0; index < dates_.size(); ++index) {
    // The raw pubDate is converted, while the finding shows it trimmed; each locale that fails is
    // listed.
    if (!dates_[index]->convert(episode.pubDate)) {
      date.locales.push_back(options_.dateLocales[index]);
    }
  }
  if (!date.locales.empty()) {
    found(date);
  }
  if (!episode.mp3) {
    found(FeedFinding{FeedFinding::Kind::NoAudio, items_, title});
  } else {
    checkAddress(FeedFinding::Kind::AudioAddress, title, *episode.mp3);
    checkDuplicate(title, *episode.mp3);
  }
  checkAddress(FeedFinding::Kind::PageAddress, title, episode.link);
}

// What the web screens do with an address: trim its ends, escape it, load it when it is a web address.
void FeedCheck::checkAddress(FeedFinding::Kind kind, const std::string& title, std::string_view address) {
  const std::string_view trimmed = UrlEscaping::trimEnds(address);
  std::string escaped = UrlEscaping::addPercentEscapes(trimmed);
  unsigned problems = 0;
  // Checked on the escaped form, as it would be loaded; the blank check uses the trimmed text,
  // before escaping hides spaces.
  if (!WebAddress::isWeb(escaped)) {
    problems |= FeedFinding::NotWeb;
  }
  if (hasControlOrBlank(trimmed)) {
    problems |= FeedFinding::InnerSpace;
  }
  if (escaped != trimmed) {
    problems |= FeedFinding::Escaped;
  }
  if (problems == 0) {
    return;
  }
  FeedFinding finding{kind, items_, title, std::string(trimmed)};
  finding.problems = problems;
  // The escaped form is kept only when escaping changed something, to show what would be loaded.
  if (problems & FeedFinding::Escaped) {
    finding.escaped = std::move(escaped);
  }
  found(finding);
}

// Two items with one audio address play the same episode; compared as the player loads them.
void FeedCheck::checkDuplicate(const std::string& title, std::string_view address) {
  const std::string_view trimmed = UrlEscaping::trimEnds(address);
  if (trimmed.empty()) {
    return;
  }
  // The key is the escaped address, so two spellings that escape alike count as one; try_emplace
  // keeps the first item's position.
  const auto [entry, added] = audio_.try_emplace(UrlEscaping::addPercentEscapes(trimmed), items_);
  if (!added) {
    FeedFinding finding{FeedFinding::Kind::DuplicateAudio, items_, title, std::string(trimmed)};
    finding.firstPosition = entry->second;
    found(finding);
  }
}

void FeedCheck::found(const FeedFinding& finding) {
  ++findings_;
  sink_(finding);
}

// The sink fills a local vector by reference; that is sound because the checker ends before the
// vector is returned.
std::vector<FeedFinding> FeedCheck::check(std::string_view document, Options options) {
  std::vector<FeedFinding> findings;
  FeedCheck check([&findings](const FeedFinding& finding) { findings.push_back(finding); },
                  std::move(options));
  check.take(document);
  check.finish();
  return findings;
}

}  // namespace farrowcast
