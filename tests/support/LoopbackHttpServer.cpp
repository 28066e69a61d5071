/*
 * Owns one httplib server and the thread that runs its listen loop. start() binds a free loopback
 * port and blocks until the server reports running, stop() ends the loop and joins the thread, and
 * url() builds addresses from the bound port. After a stop() the object can start again.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace farrowcast::test {

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer(std::make_unique<httplib::Server>()) {}

LoopbackHttpServer::LoopbackHttpServer(std::unique_ptr<httplib::Server> server)
    : server_(std::move(server)) {}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop();
}

void LoopbackHttpServer::start() {
  // A joinable thread means start() has run with no stop() since.
  if (listener_.joinable())
    throw std::logic_error("the loopback server is already started");
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0)
    throw std::runtime_error("the loopback server cannot bind a port on 127.0.0.1");
  listenerEnded_ = false;
  listener_ = std::thread([this] {
    server_->listen_after_bind();
    // Atomic, since the polling loop below reads it on the calling thread.
    listenerEnded_ = true;
  });
  // The server tells no one when it runs, so it is polled; a listener that fails returns at once, and
  // its end stops the wait as well.
  while (!server_->is_running()) {
    if (listenerEnded_) {
      listener_.join();
      throw std::runtime_error("the loopback server on port " + std::to_string(port_) +
                               " stopped before it ran");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoopbackHttpServer::stop() {
  // Not joinable before start() or after an earlier stop(), so repeated calls return here.
  if (!listener_.joinable())
    return;
  server_->stop();
  listener_.join();
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  const bool tls = dynamic_cast<const httplib::SSLServer*>(server_.get()) != nullptr;
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace farrowcast::test
