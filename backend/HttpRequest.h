#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace farrowcast {

// One request as the envelope builds it; the HTTP layer adds Host and Content-Length itself.
struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{60000};
};

// What came back for one request: either a response or a transport error's description.
struct HttpResponse {
  bool received = false;       // false: no response at all (see transportError)
  std::string transportError;  // the description when nothing was received
  // This side ended the transfer for good (a reply over the size limit): a failure not worth repeating.
  bool refused = false;
  long status = 0;
  std::string contentType;  // the whole Content-Type header value, empty when absent
  std::string body;         // already gzip-decoded
};

}  // namespace farrowcast
