#include "backend/NetworkThread.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/CurlHandle.h"
#include "platform/NumberText.h"

namespace farrowcast {
namespace {

struct Transfer {
  HttpRequest request;
  NetworkThread::Completion completion;
  CurlList headers;
  // Declared after the header list so that it goes first.
  CurlEasy easy;
  std::string body;
  std::size_t maxReplyBytes = 0;  // both as sent and decoded
  char errorText[CURL_ERROR_SIZE] = {};
  std::string caFileError;  // curl's own text for it would only name the callback
  // Set when this side ended the transfer: a reply over the limit, or no memory for it. Not retried.
  std::string failure;
};

std::string oversizedText(std::size_t limit) {
  return "The reply is larger than " + NumberText::integer(static_cast<std::int64_t>(limit)) + " bytes";
}

// Called by curl with the decoded body. Nothing may throw through here: a failure stops the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* userdata) noexcept {
  auto& transfer = *static_cast<Transfer*>(userdata);
  const std::size_t length = size * count;
  if (length > transfer.maxReplyBytes - transfer.body.size()) {
    transfer.failure = oversizedText(transfer.maxReplyBytes);
    return CURL_WRITEFUNC_ERROR;
  }
  try {
    transfer.body.append(data, length);
  } catch (...) {
    transfer.failure = "The reply could not be held in memory";
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// Called by curl as bytes arrive; downloaded counts the body as it came over the wire, before decoding.
int checkProgress(void* userdata, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) noexcept {
  auto& transfer = *static_cast<Transfer*>(userdata);
  if (downloaded < 0 || static_cast<std::uint64_t>(downloaded) <= transfer.maxReplyBytes)
    return 0;
  transfer.failure = oversizedText(transfer.maxReplyBytes);
  return 1;
}

// Adds the extra CA file to the store that already holds the system's certificates. Loading it into
// CURLOPT_CAINFO instead would replace the system store.
// Called by curl: nothing may throw through here.
CURLcode addExtraCa(CURL* easy, void* sslContext, void* path) noexcept {
  const auto& file = *static_cast<const std::string*>(path);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (store && X509_STORE_load_file(store, file.c_str()) == 1)
    return CURLE_OK;
  Transfer* transfer = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
  if (transfer) {
    try {
      transfer->caFileError = "The CA certificate file " + file + " could not be loaded";
    } catch (...) {
      // curl's own description stands in.
    }
  }
  return CURLE_SSL_CACERT_BADFILE;
}

}  // namespace

struct NetworkThread::Impl {
  Impl(std::string caFile, std::size_t maxReply) : extraCaFile(std::move(caFile)), maxReplyBytes(maxReply) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi.reset(curl_multi_init());
    thread = std::thread([this] { run(); });
  }

  ~Impl() { stop(); }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      incoming.clear();
    }
    curl_multi_wakeup(multi.get());
    if (thread.joinable())
      thread.join();
  }

  void send(HttpRequest request, Completion completion) {
    {
      std::lock_guard lock(mutex);
      if (stopping)
        return;
      auto transfer = std::make_unique<Transfer>();
      transfer->maxReplyBytes = maxReplyBytes;
      transfer->request = std::move(request);
      transfer->completion = std::move(completion);
      incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi.get());
  }

  bool configure(Transfer& transfer) {
    transfer.easy.reset(curl_easy_init());
    if (!transfer.easy)
      return false;
    CURL* easy = transfer.easy.get();
    const HttpRequest& request = transfer.request;
    for (const auto& [name, value] : request.headers) {
      if (!appendTo(transfer.headers, (name + ": " + value).c_str()))
        return false;
    }
    // No "Expect: 100-continue" round trip before the body.
    if (!appendTo(transfer.headers, "Expect:"))
      return false;

    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!extraCaFile.empty()) {
      curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, addExtraCa);
      curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &extraCaFile);
    }
    // Turns decoding on; the request's own "Accept-Encoding" header is what goes out.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (request.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // A reply that announces its size is refused before its body; the others are counted as they come.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxReplyBytes));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, checkProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    return curl_multi_add_handle(multi.get(), easy) == CURLM_OK;
  }

  static HttpResponse responseOf(Transfer& transfer, CURLcode result) {
    HttpResponse response;
    if (result == CURLE_FILESIZE_EXCEEDED && transfer.failure.empty())
      transfer.failure = oversizedText(transfer.maxReplyBytes);
    if (!transfer.failure.empty()) {
      response.transportError = std::move(transfer.failure);
      response.refused = true;
      return response;
    }
    if (result != CURLE_OK) {
      response.transportError = !transfer.caFileError.empty() ? transfer.caFileError
                                : transfer.errorText[0]       ? transfer.errorText
                                                              : curl_easy_strerror(result);
      return response;
    }
    response.received = true;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    const char* contentType = nullptr;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType)
      response.contentType = contentType;
    response.body = std::move(transfer.body);
    return response;
  }

  void finish(CURL* easy, CURLcode result) {
    const auto it = active.find(easy);
    if (it == active.end())
      return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    active.erase(it);
    curl_multi_remove_handle(multi.get(), easy);
    HttpResponse response = responseOf(*transfer, result);
    Completion completion = std::move(transfer->completion);
    transfer.reset();
    completion(std::move(response));
  }

  void run() {
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> added;
      {
        std::lock_guard lock(mutex);
        if (stopping)
          break;
        added.swap(incoming);
      }
      for (auto& transfer : added) {
        if (!configure(*transfer)) {
          HttpResponse failed;
          failed.transportError = "The request could not be set up";
          transfer->completion(std::move(failed));
          continue;
        }
        CURL* easy = transfer->easy.get();
        active.emplace(easy, std::move(transfer));
      }
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE)
          finish(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : active)
      curl_multi_remove_handle(multi.get(), easy);
    active.clear();
  }

  const std::string extraCaFile;
  const std::size_t maxReplyBytes;
  // Declared before the transfers so that it outlives their easy handles.
  CurlMulti multi;
  std::mutex mutex;
  bool stopping = false;
  std::vector<std::unique_ptr<Transfer>> incoming;
  // Touched by the network thread only.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
  std::thread thread;
};

NetworkThread::NetworkThread(std::string extraCaFile, std::size_t maxReplyBytes)
    : impl_(std::make_unique<Impl>(std::move(extraCaFile), maxReplyBytes)) {}

NetworkThread::~NetworkThread() = default;

void NetworkThread::send(HttpRequest request, Completion completion) {
  impl_->send(std::move(request), std::move(completion));
}

void NetworkThread::stop() {
  impl_->stop();
}

}  // namespace farrowcast
