#include "feed/FeedDownload.h"

#include <curl/curl.h>

#include <exception>
#include <memory>

#include "feed/FeedCache.h"
#include "feed/FeedReader.h"
#include "platform/CurlHandle.h"
#include "platform/HttpText.h"

namespace farrowcast {
namespace {

// Runs of the kept copy handed on after a 304, about what a transfer hands on at a time.
constexpr std::size_t kCachedRun = 64 * 1024;

struct Transfer {
  CURL* curl = nullptr;
  const std::function<bool(std::string_view)>* sink = nullptr;
  std::uint64_t maxBodyBytes = 0;
  std::uint64_t bodyBytes = 0;
  bool bodyStarted = false;
  bool stoppedBySink = false;
  bool tooLarge = false;
  long badStatus = 0;
  // A copy of the body for the cache, when there is one.
  std::string* kept = nullptr;
  // The validators of the last response seen (a redirect's own are dropped).
  std::string etag;
  std::string lastModified;
  // Thrown by the sink; carried past curl's C frames and thrown again once the transfer has ended.
  std::exception_ptr failure;
};

bool successful(long status) {
  return status >= 200 && status < 300;
}

size_t acceptBody(Transfer& transfer, char* data, size_t length) {
  if (!transfer.bodyStarted) {
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    // Only http(s) is allowed, so there is always a status; an error page is not the feed.
    if (!successful(status)) {
      transfer.badStatus = status;
      return CURL_WRITEFUNC_ERROR;
    }
    transfer.bodyStarted = true;
    // Headers come before the body: without a validator the copy could never be revalidated, so none is
    // made.
    if (transfer.etag.empty() && transfer.lastModified.empty()) {
      transfer.kept = nullptr;
    }
  }
  if (length > transfer.maxBodyBytes - transfer.bodyBytes) {
    transfer.tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.bodyBytes += length;
  if (transfer.kept != nullptr) {
    transfer.kept->append(data, length);
  }
  if (length > 0 && !(*transfer.sink)(std::string_view(data, length))) {
    transfer.stoppedBySink = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

size_t onBody(char* data, size_t size, size_t count, void* userData) {
  auto& transfer = *static_cast<Transfer*>(userData);
  try {
    return acceptBody(transfer, data, size * count);
  } catch (...) {
    transfer.failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

void acceptHeader(Transfer& transfer, std::string_view line) {
  if (line.substr(0, 5) == "HTTP/") {
    // A new response (after a redirect or an interim one): what came before is not its.
    transfer.etag.clear();
    transfer.lastModified.clear();
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) {
    return;
  }
  const std::string_view name = line.substr(0, colon);
  if (equalsIgnoringAsciiCase(name, "ETag")) {
    transfer.etag = trimHttpSpace(line.substr(colon + 1));
  } else if (equalsIgnoringAsciiCase(name, "Last-Modified")) {
    transfer.lastModified = trimHttpSpace(line.substr(colon + 1));
  }
}

size_t onHeader(char* data, size_t size, size_t count, void* userData) {
  auto& transfer = *static_cast<Transfer*>(userData);
  try {
    acceptHeader(transfer, std::string_view(data, size * count));
    return size * count;
  } catch (...) {
    transfer.failure = std::current_exception();
    return 0;
  }
}

// Hands the kept copy on in runs, as a transfer would, until the sink stops it.
void handOn(const std::string& body, const std::function<bool(std::string_view)>& sink) {
  std::string_view rest = body;
  while (!rest.empty()) {
    const std::string_view run = rest.substr(0, kCachedRun);
    rest.remove_prefix(run.size());
    if (!sink(run)) {
      return;
    }
  }
}

}  // namespace

FeedDownload::FeedDownload(FeedDownloadLimits limits) : limits_(std::move(limits)) {}

std::optional<FeedDownloadError> FeedDownload::fetch(
    const std::string& address, const std::function<bool(std::string_view)>& sink) const {
  CurlEasy curl(curl_easy_init());
  if (!curl) {
    return FeedDownloadError{"could not start a transfer"};
  }
  std::optional<FeedCache> cache;
  std::optional<CachedFeed> cached;
  std::string kept;
  if (!limits_.cacheFolder.empty()) {
    cache.emplace(limits_.cacheFolder);
    cached = cache->load(address);
  }
  CurlList headers;
  bool revalidating = false;
  if (cached) {
    if (!cached->etag.empty()) {
      revalidating = appendTo(headers, ("If-None-Match: " + cached->etag).c_str());
    }
    if (!cached->lastModified.empty()) {
      revalidating =
          appendTo(headers, ("If-Modified-Since: " + cached->lastModified).c_str()) || revalidating;
    }
  }

  Transfer transfer;
  transfer.curl = curl.get();
  transfer.sink = &sink;
  transfer.maxBodyBytes = limits_.maxBodyBytes;
  transfer.kept = cache ? &kept : nullptr;
  char errorText[CURL_ERROR_SIZE] = {};

  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, limits_.maxRedirects);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.stallTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  // Decoded by curl before the body callback, so the size cap counts decoded bytes.
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  if (transfer.failure) {
    std::rethrow_exception(transfer.failure);
  }
  if (transfer.stoppedBySink) {
    return std::nullopt;
  }
  if (transfer.tooLarge) {
    return FeedDownloadError{"the feed is larger than " + std::to_string(limits_.maxBodyBytes) + " bytes",
                             transfer.bodyStarted, true};
  }
  long status = transfer.badStatus;
  if (code == CURLE_OK && !transfer.bodyStarted) {
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status == 304 && revalidating) {
      handOn(cached->body, sink);
      return std::nullopt;
    }
  }
  if (status != 0 && !successful(status)) {
    return FeedDownloadError{"the server answered with status " + std::to_string(status), false};
  }
  if (code != CURLE_OK) {
    return FeedDownloadError{errorText[0] != '\0' ? errorText : curl_easy_strerror(code),
                             transfer.bodyStarted};
  }
  // Only a complete body is kept, and only with something to revalidate it by.
  if (cache) {
    if (transfer.etag.empty() && transfer.lastModified.empty()) {
      cache->forget();
    } else {
      cache->store(address, CachedFeed{transfer.etag, transfer.lastModified, std::move(kept)});
    }
  }
  return std::nullopt;
}

std::optional<FeedDownloadError> FeedDownload::read(const std::string& address, FeedReader& reader,
                                                    const Progress& progress) const {
  std::uint64_t bytesRead = 0;
  bool cancelled = false;
  auto error = fetch(address, [&](std::string_view bytes) {
    const bool more = reader.parse(bytes);
    bytesRead += bytes.size();
    if (progress && !progress(bytesRead)) {
      cancelled = true;
      return false;
    }
    return more;
  });
  if (!error && cancelled) {
    error = FeedDownloadError{"cancelled", true};
  }
  if (!error) {
    reader.finish();
  }
  return error;
}

}  // namespace farrowcast
