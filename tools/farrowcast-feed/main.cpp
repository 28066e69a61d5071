// farrowcast-feed: reads a feed as the app does and prints its records as JSON.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "feed/FeedCheck.h"
#include "feed/FeedDownload.h"
#include "feed/FeedReader.h"
#include "tools/farrowcast-feed/CheckReport.h"
#include "tools/farrowcast-feed/JsonOutput.h"
#include "tools/farrowcast-feed/RecordPrinter.h"

namespace farrowcast {
namespace {

// Printed on stdout for --help and on stderr for bad arguments.
constexpr std::string_view kUsage =
    "usage: farrowcast-feed [--list] SOURCE\n"
    "       farrowcast-feed --check [--json] SOURCE\n"
    "\n"
    "Reads the feed at SOURCE (an http:// or https:// address, or a file) as the app reads it and prints\n"
    "its records as a JSON array of {\"title\", \"link\", \"description\", \"pubDate\"[, \"mp3\"]} objects.\n"
    "  --list   print what the episode list shows per row instead: {\"title\", \"date\"}, with the date in\n"
    "           the current locale and time zone, or null when it does not convert\n"
    "  --check  print what listeners would notice, one line per finding with the item's position and title:\n"
    "           items without audio, dates that do not convert in en_US or en_GB, audio and page addresses\n"
    "           that are not http(s) or that the app must escape, empty titles, repeated audio, a feed over\n"
    "           the download cap, broken, or with a token near the reader's limit. Exit status 0 when\n"
    "           nothing is found, 1 when something is, 2 when the feed cannot be read\n"
    "  --json   with --check: print the findings as one JSON object {\"items\", \"findings\"}\n";

// The size of each fread, and so of each run handed to the reader.
constexpr std::size_t kChunkSize = 256 * 1024;

void complain(const std::string& message) {
  std::fprintf(stderr, "farrowcast-feed: %s\n", message.c_str());
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t index = 0; index < prefix.size(); ++index) {
    if (std::tolower(static_cast<unsigned char>(text[index])) != prefix[index]) {
      return false;
    }
  }
  return true;
}

// "scheme://..." with a scheme other than http(s) names no file we would want to read.
bool hasScheme(std::string_view source) {
  const auto colon = source.find("://");
  if (colon == std::string_view::npos || colon == 0) {
    return false;
  }
  for (const char c : source.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return std::isalpha(static_cast<unsigned char>(source[0])) != 0;
}

// Hands the file's bytes to sink in runs until it has no more or sink answers false; the error, if any.
int readInRuns(const std::string& path, const std::function<bool(std::string_view)>& sink) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // The open error is returned so that the caller can print strerror's text for it.
    return errno;
  }
  std::vector<char> chunk(kChunkSize);
  int readError = 0;
  for (;;) {
    const std::size_t length = std::fread(chunk.data(), 1, chunk.size(), file);
    // A sink that answers false ends the read without an error: 0 is returned.
    if (length > 0 && !sink(std::string_view(chunk.data(), length))) {
      break;
    }
    // A short read means end of file or a read error, and ferror tells them apart; for example, a
    // file of exactly one chunk loops once more and gets 0 bytes with no error.
    if (length < chunk.size()) {
      readError = std::ferror(file) ? errno : 0;
      break;
    }
  }
  std::fclose(file);
  return readError;
}

class FeedTool final {
 public:
  FeedTool(std::FILE* stream, RecordPrinter::Mode mode) : out_(stream), printer_(out_, mode) {}

  int readFile(const std::string& path) {
    // On a read error, the records printed so far are closed as an array before the complaint.
    const int readError = readInRuns(path, [this](std::string_view bytes) { return take(bytes); });
    if (readError != 0) {
      return cannotRead(path, readError);
    }
    // finish lets the reader settle the last records, and done prints them.
    reader_.finish();
    return done(path);
  }

  int download(const std::string& address) {
    // A failed download prints whatever has settled and ends that array, then exits 1.
    const auto error = FeedDownload().fetch(address, [this](std::string_view bytes) { return take(bytes); });
    if (error) {
      printSettled();
      closeStarted();
      complain("cannot download " + address + ": " + error->message);
      return 1;
    }
    reader_.finish();
    return done(address);
  }

 private:
  bool take(std::string_view bytes) {
    // The settled episodes are printed at once, so none is kept between runs.
    const bool more = reader_.parse(bytes);
    printSettled();
    return more;
  }

  void printSettled() {
    for (const Episode& episode : reader_.takeSettled()) {
      printer_.print(episode);
    }
  }

  // A failed source prints nothing, or the records read before the failure as a complete array.
  void closeStarted() {
    if (printer_.started()) {
      printer_.close();
    }
  }

  int cannotRead(const std::string& path, int error) {
    closeStarted();
    complain("cannot read " + path + ": " + std::strerror(error));
    return 1;
  }

  int done(const std::string& source) {
    printSettled();
    if (!printer_.close()) {
      complain("cannot write the output");
      return 1;
    }
    // A feed with a well-formedness problem still exits 0, since the records before it are the
    // app's output too; the problem goes to stderr after the array.
    if (const auto& problem = reader_.problem()) {
      complain(source + " is not well-formed at line " + std::to_string(problem->line) + ", column " +
               std::to_string(problem->column) + " (" + problem->message +
               "); the app reads the records that ended before it");
    }
    return 0;
  }

  // out_ is declared before printer_, so it is built first and destroyed last; printer_ holds a
  // reference to it.
  JsonOutput out_;
  RecordPrinter printer_;
  FeedReader reader_;
};

// --check: the findings on stdout; 0 when there are none, 1 when there are, 2 when the feed cannot be read.
int check(const std::string& source, bool address, bool json) {
  CheckReport report(stdout, json ? CheckReport::Form::Json : CheckReport::Form::Text);
  FeedCheck check([&report](const FeedFinding& finding) { report.add(finding); });
  const auto take = [&check](std::string_view bytes) { return check.take(bytes); };
  std::string failure;
  if (address) {
    const auto error = FeedDownload().fetch(source, take);
    // Hitting the cap is not a failure: the check goes on as if the feed ended at the app's
    // download cap.
    if (error && error->tooLarge) {
      check.stopAtCap();
    } else if (error) {
      failure = "cannot download " + source + ": " + error->message;
    }
  } else if (const int error = readInRuns(source, take)) {
    failure = "cannot read " + source + ": " + std::strerror(error);
  }
  if (!failure.empty()) {
    // What was printed before the failure still ends as a whole report.
    if (report.started()) {
      // finish's result is ignored here, because the exit status is already 2.
      report.finish(check.items());
    }
    complain(failure);
    return 2;
  }
  check.finish();
  if (!report.finish(check.items())) {
    complain("cannot write the output");
    return 2;
  }
  return check.findingCount() == 0 ? 0 : 1;
}

int run(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage.data(), stdout);
    return 0;
  }
  bool list = false;
  bool checking = false;
  bool json = false;
  bool repeated = false;
  // Only leading options are taken, in any order; a second use of any of them sets repeated, so
  // "--check --json --check f" prints the usage.
  while (!args.empty() && (args[0] == "--list" || args[0] == "--check" || args[0] == "--json")) {
    bool& option = args[0] == "--list" ? list : args[0] == "--check" ? checking : json;
    repeated = repeated || option;
    option = true;
    args.erase(args.begin());
  }
  // Rejects anything other than one source, a source that starts with '-', repeated options,
  // --list together with --check, and --json without --check.
  if (args.size() != 1 || args[0].empty() || args[0].front() == '-' || repeated || (list && checking) ||
      (json && !checking)) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const std::string source(args.back());
  const bool address = startsWithNoCase(source, "http://") || startsWithNoCase(source, "https://");
  if (!address && hasScheme(source)) {
    complain("cannot read " + source + ": only http:// and https:// addresses or files are read");
    // --check uses 2 for a feed it cannot read, while record printing uses 1.
    return checking ? 2 : 1;
  }
  if (checking) {
    return check(source, address, json);
  }
  FeedTool tool(stdout, list ? RecordPrinter::Mode::ListRows : RecordPrinter::Mode::Records);
  return address ? tool.download(source) : tool.readFile(source);
}

}  // namespace
}  // namespace farrowcast

int main(int argc, char** argv) {
  return farrowcast::run(argc, argv);
}
