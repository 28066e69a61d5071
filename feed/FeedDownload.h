#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

class FeedReader;

// Bounds that keep a download from hanging the caller or exhausting its memory, and where it keeps the
// last feed it read.
struct FeedDownloadLimits {
  // Until the connection (TLS included) stands.
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(15)};
  // The whole transfer, however steadily the bytes come.
  std::chrono::milliseconds totalTimeout{std::chrono::seconds(120)};
  // A transfer that receives nothing for this long is given up (also a server that never answers).
  std::chrono::seconds stallTimeout{30};
  long maxRedirects = 5;
  // Body bytes, after gzip or deflate decoding, past which the transfer fails as a cut one does. Real
  // shows' feeds reach tens of MB; an endless or inflating body stops here.
  std::uint64_t maxBodyBytes = std::uint64_t{64} << 20;
  // Where the last complete feed is kept with its ETag and Last-Modified and revalidated with the server
  // (a private folder, e.g. $XDG_CACHE_HOME/Farrowcast/); empty: nothing is kept.
  std::filesystem::path cacheFolder;
};

struct FeedDownloadError {
  std::string message;
  // Whether any body bytes had been handed on before the failure.
  bool bodyStarted = false;
  // Whether the body went past maxBodyBytes.
  bool tooLarge = false;
};

// One plain HTTP GET of a feed address (http and https only, redirects followed within those schemes),
// accepting gzip and deflate and, with a cache folder, revalidating the copy kept from the last time.
class FeedDownload final {
 public:
  explicit FeedDownload(FeedDownloadLimits limits = {});

  // Hands each run of body bytes to sink as it arrives; sink returns false to stop the transfer early,
  // which is not a failure. A status other than 2xx is a failure and hands on no bytes. When the server
  // answers that the kept copy is still current (304), that copy's bytes are handed on instead.
  std::optional<FeedDownloadError> fetch(const std::string& address,
                                         const std::function<bool(std::string_view)>& sink) const;

  // Told the number of body bytes handed to the reader so far, after each run; answers false to cancel the
  // transfer (the caller is going away), which then counts as a failure.
  using Progress = std::function<bool(std::uint64_t bytesRead)>;

  // Reads the feed at address into reader as it arrives and finishes the document once the body is
  // complete. A failure before the body leaves the reader untouched; one during the body leaves the document
  // unfinished, keeping the records read so far.
  std::optional<FeedDownloadError> read(const std::string& address, FeedReader& reader,
                                        const Progress& progress = {}) const;

 private:
  FeedDownloadLimits limits_;
};

}  // namespace farrowcast
