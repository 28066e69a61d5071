#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "backend/HttpRequest.h"

namespace farrowcast {

// One thread that drives every connection of the transport: HTTPS over HTTP/1.1 with the system's
// certificate checks (plus an extra CA file when one is given), peer and host always verified, gzip
// replies decoded. A reply whose body, as sent or decoded, grows past the limit is cut off and answered
// as refused. Completions run on this thread.
class NetworkThread final {
 public:
  using Completion = std::function<void(HttpResponse)>;

  // extraCaFile: a PEM bundle trusted besides the system's store; empty for none.
  NetworkThread(std::string extraCaFile, std::size_t maxReplyBytes);
  ~NetworkThread();
  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  // The request's time-out ends the transfer with a transport error. Safe from any thread.
  void send(HttpRequest request, Completion completion);

  // Abandons the transfers under way without calling their completions and joins the thread; later
  // requests are dropped.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace farrowcast
