/*
 * Writes each finding to the stream as soon as it is added and keeps only a count, which finish
 * uses to close the report and print totals. In text form each finding is one line from
 * FindingText::line. In JSON form, add writes the array's opening together with the first finding
 * and a comma before each later one. finish then writes either an empty array or the closing
 * bracket, followed by the item count. Calls must come in the order add, then finish once.
 */
#include "tools/farrowcast-feed/CheckReport.h"

#include <nlohmann/json.hpp>
#include <string>

#include "tools/farrowcast-feed/FindingText.h"

namespace farrowcast {
namespace {

// fflush returns write errors that stdio was still holding back; ferror also catches earlier
// fwrite failures, whose results write ignores.
bool finished(std::FILE* out) {
  return std::fflush(out) == 0 && !std::ferror(out);
}

// Names are added in the order NotWeb, InnerSpace, Escaped; for example, NotWeb together with
// Escaped gives ["not-web","escaped"], and zero gives [].
nlohmann::ordered_json problemNames(unsigned problems) {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  if (problems & FeedFinding::NotWeb) {
    names.push_back("not-web");
  }
  if (problems & FeedFinding::InnerSpace) {
    names.push_back("inner-space");
  }
  if (problems & FeedFinding::Escaped) {
    names.push_back("escaped");
  }
  return names;
}

nlohmann::ordered_json toJson(const FeedFinding& finding) {
  using Kind = FeedFinding::Kind;
  // ordered_json keeps insertion order, so every object reads kind, position, title (if any),
  // message, then the fields of its kind.
  nlohmann::ordered_json object;
  object["kind"] = FeedFinding::kindName(finding.kind);
  object["position"] = finding.position;
  // Position 0 marks a finding about the whole feed, which has no item title.
  if (finding.position != 0) {
    object["title"] = finding.title;
  }
  object["message"] = FindingText::message(finding, FindingText::Target::Json);
  switch (finding.kind) {
    case Kind::DateNotShown:
      object["pubDate"] = finding.text;
      object["locales"] = finding.locales;
      break;
    case Kind::AudioAddress:
    case Kind::PageAddress:
      object["address"] = finding.text;
      object["problems"] = problemNames(finding.problems);
      if (finding.problems & FeedFinding::Escaped) {
        object["loaded"] = finding.escaped;
      }
      break;
    case Kind::DuplicateAudio:
      object["address"] = finding.text;
      object["firstPosition"] = finding.firstPosition;
      break;
    case Kind::OverDownloadCap:
      // For this kind the bytes field holds the app's download cap.
      object["cap"] = finding.bytes;
      object["itemsShown"] = finding.itemsShown;
      break;
    case Kind::LongToken:
      object["bytes"] = finding.bytes;
      object["limit"] = finding.limit;
      break;
    case Kind::NotWellFormed:
      object["line"] = finding.line;
      object["column"] = finding.column;
      object["reason"] = finding.reason;
      object["itemsShown"] = finding.itemsShown;
      break;
    case Kind::NoAudio:
    case Kind::EmptyTitle:
      break;
  }
  return object;
}

void write(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace

CheckReport::CheckReport(std::FILE* out, Form form) : out_(out), form_(form) {}

void CheckReport::add(const FeedFinding& finding) {
  if (form_ == Form::Text) {
    write(out_, FindingText::line(finding) + "\n");
    ++findings_;
    return;
  }
  // Everything past ASCII is written as \u escapes, so that no control character of the feed's reaches a
  // terminal as it is; text that is no UTF-8 comes out as U+FFFD rather than stopping the report.
  const std::string object =
      toJson(finding).dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
  // The first finding opens the object and its array, so an empty report never writes one here;
  // for example, two findings give "{\n  \"findings\": [\n    {…},\n    {…}".
  std::string text = findings_ == 0 ? "{\n  \"findings\": [\n    " : ",\n    ";
  // dump(2) indents only relative to the object itself; four more spaces after each newline place
  // its lines inside the array.
  for (const char c : object) {
    text += c;
    if (c == '\n') {
      text += "    ";
    }
  }
  write(out_, text);
  ++findings_;
}

bool CheckReport::finish(std::size_t items) {
  if (form_ == Form::Text) {
    write(out_, std::to_string(items) + (items == 1 ? " item, " : " items, ") + std::to_string(findings_) +
                    (findings_ == 1 ? " finding\n" : " findings\n"));
  } else {
    // With no findings, add never opened the array, so an empty one is written here; otherwise
    // this closes the array that add opened.
    write(out_, (findings_ == 0 ? "{\n  \"findings\": [],\n" : "\n  ],\n") + std::string("  \"items\": ") +
                    std::to_string(items) + "\n}\n");
  }
  return finished(out_);
}

}  // namespace farrowcast
