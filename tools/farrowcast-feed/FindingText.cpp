/*
 * Builds the one-line wording of a feed finding. message picks a sentence for each finding kind.
 * line puts the item's position and title before it, or "feed:" when the position is 0. Text taken
 * from the feed goes through quoted: for the terminal it is escaped, cut by kShownBytes and has
 * its quotes backslashed; for JSON it stays whole, and the JSON writer escapes it. line always
 * uses the terminal form.
 */
#include "tools/farrowcast-feed/FindingText.h"

#include "platform/LogText.h"

namespace farrowcast {
namespace {

// Enough of a title or an address to recognise it on one line.
constexpr std::size_t kShownBytes = 200;

// On a terminal the text is escaped, its quotes included, so that a title cannot seem to end its quotes and
// go on with words of its own.
std::string quoted(const std::string& text, FindingText::Target target) {
  // The JSON target gets the text unchanged and uncut.
  if (target != FindingText::Target::Terminal) {
    return "\"" + text + "\"";
  }
  std::string shown = "\"";
  // Each quote of the escaped text gets a backslash, so the title say "hi" shows as "say \"hi\"".
  for (const char c : LogText::escaped(text, kShownBytes)) {
    if (c == '"') {
      shown += '\\';
    }
    shown += c;
  }
  return shown + "\"";
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& words, std::string_view last = ", ") {
  // Every separator is ", " except the one before the last word; for example, {"en_US","en_GB"}
  // gives "en_US, en_GB" with the default, and addressMessage passes " and " to get "a, b and c".
  std::string text;
  for (std::size_t index = 0; index < words.size(); ++index) {
    if (index > 0) {
      text += index + 1 == words.size() ? last : ", ";
    }
    text += words[index];
  }
  return text;
}

// Each set problem bit adds one clause in a fixed order; for example, an audio address with only
// NotWeb reads: audio address "x" is not http(s) with a host: the player loads nothing.
std::string addressMessage(const FeedFinding& finding, FindingText::Target target) {
  const bool audio = finding.kind == FeedFinding::Kind::AudioAddress;
  std::vector<std::string> problems;
  if (finding.problems & FeedFinding::NotWeb) {
    problems.emplace_back("is not http(s) with a host");
  }
  if (finding.problems & FeedFinding::InnerSpace) {
    problems.emplace_back("has white space or control characters inside");
  }
  if (finding.problems & FeedFinding::Escaped) {
    problems.emplace_back("needs characters escaped (the app loads " + quoted(finding.escaped, target) + ")");
  }
  std::string text = (audio ? "audio address " : "page address ") + quoted(finding.text, target) + " " +
                     joined(problems, " and ");
  // Only NotWeb leaves nothing to load; an escaped address still loads, in the form shown in its
  // clause.
  if (finding.problems & FeedFinding::NotWeb) {
    text += audio ? ": the player loads nothing" : ": the page screen loads nothing";
  }
  return text;
}

// For example, 1 gives "1 item that ended before" and 3 gives "3 items that ended before".
std::string itemsEndedBefore(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " item that ended" : " items that ended") + " before";
}

}  // namespace

std::string FindingText::message(const FeedFinding& finding, Target target) {
  using Kind = FeedFinding::Kind;
  switch (finding.kind) {
    case Kind::NoAudio:
      return "no audio (no enclosure with a url): the player opens empty";
    case Kind::DateNotShown:
      return "date " + quoted(finding.text, target) + " does not convert in " + joined(finding.locales) +
             ": the list shows no date there";
    case Kind::EmptyTitle:
      return "the title is empty once trimmed: the row shows no title";
    case Kind::AudioAddress:
    case Kind::PageAddress:
      return addressMessage(finding, target);
    case Kind::DuplicateAudio:
      return "audio address " + quoted(finding.text, target) + " is also item " +
             std::to_string(finding.firstPosition) + "'s";
    case Kind::OverDownloadCap:
      return "larger than the app's download cap of " + std::to_string(finding.bytes) +
             " bytes: the app stops there and lists " + itemsEndedBefore(finding.itemsShown);
    case Kind::LongToken:
      return "a tag, comment or declaration of " + std::to_string(finding.bytes) +
             " bytes, near the reader's limit of " + std::to_string(finding.limit) + " bytes";
    case Kind::NotWellFormed:
      return "not well-formed at line " + std::to_string(finding.line) + ", column " +
             std::to_string(finding.column) + " (" + finding.reason + "): the list shows " +
             itemsEndedBefore(finding.itemsShown);
  }
  // Reached only when kind holds a value that no case names.
  return {};
}

std::string FindingText::line(const FeedFinding& finding) {
  const std::string what = message(finding, Target::Terminal);
  if (finding.position == 0) {
    return "feed: " + what;
  }
  // The title is always escaped for the terminal, because line is only printed there.
  return "item " + std::to_string(finding.position) + " " + quoted(finding.title, Target::Terminal) + ": " +
         what;
}

}  // namespace farrowcast
