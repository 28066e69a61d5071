#include "feed/FeedDownload.h"

#include <curl/curl.h>

#include <memory>

#include "feed/FeedReader.h"
#include "platform/CurlHandle.h"

namespace farrowcast {
namespace {

struct Transfer {
  CURL* curl = nullptr;
  const std::function<bool(std::string_view)>* sink = nullptr;
  bool bodyStarted = false;
  bool stoppedBySink = false;
  long badStatus = 0;
};

bool successful(long status) {
  return status >= 200 && status < 300;
}

size_t onBody(char* data, size_t size, size_t count, void* userData) {
  auto& transfer = *static_cast<Transfer*>(userData);
  const size_t length = size * count;
  if (!transfer.bodyStarted) {
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    // Only http(s) is allowed, so there is always a status; an error page is not the feed.
    if (!successful(status)) {
      transfer.badStatus = status;
      return CURL_WRITEFUNC_ERROR;
    }
    transfer.bodyStarted = true;
  }
  if (length > 0 && !(*transfer.sink)(std::string_view(data, length))) {
    transfer.stoppedBySink = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

}  // namespace

FeedDownload::FeedDownload(FeedDownloadLimits limits) : limits_(limits) {}

std::optional<FeedDownloadError> FeedDownload::fetch(
    const std::string& address, const std::function<bool(std::string_view)>& sink) const {
  CurlEasy curl(curl_easy_init());
  if (!curl) {
    return FeedDownloadError{"could not start a transfer"};
  }
  Transfer transfer;
  transfer.curl = curl.get();
  transfer.sink = &sink;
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
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  if (transfer.stoppedBySink) {
    return std::nullopt;
  }
  long status = transfer.badStatus;
  if (code == CURLE_OK && !transfer.bodyStarted) {
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (successful(status)) {
      return std::nullopt;  // an empty body
    }
  }
  if (status != 0 && !successful(status)) {
    return FeedDownloadError{"the server answered with status " + std::to_string(status), false};
  }
  if (code != CURLE_OK) {
    return FeedDownloadError{errorText[0] != '\0' ? errorText : curl_easy_strerror(code),
                             transfer.bodyStarted};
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
