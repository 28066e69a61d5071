#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "feed/DateConverter.h"
#include "feed/Episode.h"
#include "feed/FeedDownload.h"
#include "feed/FeedFinding.h"
#include "feed/FeedReader.h"

namespace farrowcast {

// Reads a feed with the app's reader, under its download cap, and finds what listeners would notice: items
// without audio, dates the list cannot show, addresses the web screens cannot load as written, titles with
// nothing in them, repeated audio, and a feed that is too large, broken or near the reader's limits.
// Records are looked at as they settle and then dropped, and each finding goes to the caller as it is made;
// only the audio addresses are kept, to find repeats.
class FeedCheck final {
 public:
  struct Options {
    // Where dates must convert: the English one the app reads in without a locale, and another common one.
    std::vector<std::string> dateLocales{"en_US", "en_GB"};
    std::uint64_t downloadCap = FeedDownloadLimits{}.maxBodyBytes;
    // Tokens from this length on are reported.
    std::size_t nearTokenBytes = FeedReader::kMaxTokenBytes / 4;
  };

  using Sink = std::function<void(const FeedFinding&)>;

  explicit FeedCheck(Sink sink);
  FeedCheck(Sink sink, Options options);
  ~FeedCheck();
  FeedCheck(const FeedCheck&) = delete;
  FeedCheck& operator=(const FeedCheck&) = delete;

  // Reads the next bytes of the feed as a download hands them on; false once no more are wanted: the
  // document broke off, or the bytes went past the cap (found then, as the app's download fails there).
  bool take(std::string_view bytes);
  // The whole feed has been taken.
  void finish();
  // The download itself stopped at the cap: the app keeps the items that ended before.
  void stopAtCap();

  std::size_t findingCount() const { return findings_; }
  // The items read so far, the ones the list shows.
  std::size_t items() const { return items_; }

  // Checks a whole document and gathers its findings.
  static std::vector<FeedFinding> check(std::string_view document, Options options);

 private:
  void checkSettled();
  void checkItem(const Episode& episode);
  void checkAddress(FeedFinding::Kind kind, const std::string& title, std::string_view address);
  void checkDuplicate(const std::string& title, std::string_view address);
  void endOfFeed(bool reportBreak);
  void found(const FeedFinding& finding);

  Sink sink_;
  Options options_;
  FeedReader reader_;
  std::vector<std::unique_ptr<DateConverter>> dates_;
  std::uint64_t taken_ = 0;
  std::size_t items_ = 0;
  bool ended_ = false;
  // Each audio address as loaded, with the first item that has it.
  std::unordered_map<std::string, std::size_t> audio_;
  std::size_t findings_ = 0;
};

}  // namespace farrowcast
