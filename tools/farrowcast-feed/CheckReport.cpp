#include "tools/farrowcast-feed/CheckReport.h"

#include <nlohmann/json.hpp>
#include <string>

#include "tools/farrowcast-feed/FindingText.h"

namespace farrowcast {
namespace {

bool finished(std::FILE* out) {
  return std::fflush(out) == 0 && !std::ferror(out);
}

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
  nlohmann::ordered_json object;
  object["kind"] = FeedFinding::kindName(finding.kind);
  object["position"] = finding.position;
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

}  // namespace

bool CheckReport::printText(std::FILE* out, std::size_t items, const std::vector<FeedFinding>& findings) {
  for (const FeedFinding& finding : findings) {
    const std::string line = FindingText::line(finding) + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fprintf(out, "%zu %s, %zu %s\n", items, items == 1 ? "item" : "items", findings.size(),
               findings.size() == 1 ? "finding" : "findings");
  return finished(out);
}

bool CheckReport::printJson(std::FILE* out, std::size_t items, const std::vector<FeedFinding>& findings) {
  nlohmann::ordered_json report;
  report["items"] = items;
  report["findings"] = nlohmann::ordered_json::array();
  for (const FeedFinding& finding : findings) {
    report["findings"].push_back(toJson(finding));
  }
  // Everything past ASCII is written as \u escapes, so that no control character of the feed's reaches a
  // terminal as it is; text that is no UTF-8 comes out as U+FFFD rather than stopping the report.
  const std::string text = report.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), out);
  return finished(out);
}

}  // namespace farrowcast
