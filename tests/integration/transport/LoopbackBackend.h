#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace farrowcast::test {

// A TLS server on 127.0.0.1 with a throwaway CA, answering POST /2/<operation> as the test says, and
// counting the requests it has in hand at once.
class LoopbackBackend final {
 public:
  struct Reply {
    int status = 200;
    std::string contentType = "application/json";  // empty: no Content-Type header
    std::string body = R"({"result":{}})";
    bool gzip = false;     // send the body gzip-encoded
    bool hold = false;     // answer only once released (or never, for a backend that does not answer)
    bool endless = false;  // after the body, repeat its last character until the client hangs up
  };
  struct Received {
    std::string path;
    std::string acceptEncoding;
    std::string body;
  };
  using Responder = std::function<Reply(const Received& request)>;

  LoopbackBackend();
  ~LoopbackBackend();

  // "https://127.0.0.1:<port>"
  std::string address() const;
  const std::string& caFile() const { return caFile_; }

  void respond(Responder responder);
  void respondAlways(Reply reply);
  // Lets every held request answer, now and from now on.
  void release();

  std::vector<Received> received() const;
  int inFlight() const;
  int mostInFlight() const;
  // Waits until that many requests are in hand at once; false after the time-out.
  bool waitForInFlight(int count, std::chrono::milliseconds timeout);

 private:
  TempDir folder_;
  std::string caFile_;
  std::unique_ptr<LoopbackHttpServer> server_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Responder responder_;
  std::vector<Received> received_;
  int inFlight_ = 0;
  int mostInFlight_ = 0;
  bool released_ = false;
};

}  // namespace farrowcast::test
