#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace farrowcast::test {

// An HTTP server on a free 127.0.0.1 port, listening on a thread of its own. Register the handlers on
// server(), then start(); the destructor stops the server and joins its thread.
class LoopbackHttpServer final {
 public:
  LoopbackHttpServer();
  // For a server of another kind, such as a TLS one; url() then says https.
  explicit LoopbackHttpServer(std::unique_ptr<httplib::Server> server);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  httplib::Server& server() { return *server_; }

  // Binds, starts listening and returns once the server runs. Throws std::runtime_error when it cannot
  // bind or its listener ends before running, rather than waiting for a server that never comes.
  void start();
  // Stops the server and joins its thread; does nothing when it is not running, so it can come before
  // the rest of a teardown and again in the destructor.
  void stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path, which starts with '/' (or is empty).
  std::string url(std::string_view path = {}) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::atomic<bool> listenerEnded_ = false;
  int port_ = 0;
};

}  // namespace farrowcast::test
