/*
 * Runs an HTTPS test server whose POST /2/... handler records each request, asks the test's
 * current responder for a reply, and can park the handling thread until release(). The constructor
 * makes a certificate set in the temporary folder, installs a default reply, registers the
 * handler, and only then starts the server. One mutex guards the responder, the received list, the
 * in-flight counters and the released flag. The condition variable wakes both held handlers and
 * waitForInFlight on every count change. Once release() sets the flag nothing clears it, so held
 * replies answer at once from then on.
 */
#include "tests/integration/transport/LoopbackBackend.h"

#include <httplib.h>
#include <zlib.h>

#include <stdexcept>

#include "tools/devserver/TlsCertificates.h"

namespace farrowcast::test {
namespace {

// The output buffer is sized from deflateBound plus 32 bytes so that one Z_FINISH call can
// complete the stream; it is then cut to total_out.
std::string gzipped(const std::string& text) {
  z_stream stream{};
  // 15 + 16: a gzip wrapper rather than zlib's own.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

LoopbackBackend::LoopbackBackend() {
  std::string error;
  const auto certificates = devserver::TlsCertificates::generate(folder_.path(), error);
  if (!certificates)
    throw std::runtime_error("cannot make test certificates: " + error);
  caFile_ = certificates->caCertificate.string();
  server_ = std::make_unique<LoopbackHttpServer>(std::make_unique<httplib::SSLServer>(
      certificates->serverCertificate.c_str(), certificates->serverKey.c_str()));
  // The default Reply (200, JSON {"result":{}}) is installed before the handler exists, so
  // responder_ is never empty when a handler copies it.
  respondAlways({});

  server_->server().Post(R"(/2/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    Received seen{request.path, request.get_header_value("Accept-Encoding"), request.body};
    Responder responder;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(seen);
      // The responder is copied under the lock and called outside it, so a slow responder does not
      // block other requests or the test's accessors.
      responder = responder_;
    }
    const Reply reply = responder(seen);
    {
      std::unique_lock lock(mutex_);
      // A request counts as in flight only after its responder has run; with three held requests,
      // mostInFlight_ becomes 3 and waitForInFlight(3) wakes on this notify.
      ++inFlight_;
      mostInFlight_ = std::max(mostInFlight_, inFlight_);
      changed_.notify_all();
      // The wait gives up the mutex while parked, so release() and other handlers can take it; the
      // request stays counted for the whole hold.
      if (reply.hold)
        changed_.wait(lock, [&] { return released_; });
      --inFlight_;
      changed_.notify_all();
    }
    response.status = reply.status;
    // Endless replies skip gzip and the Content-Type check: the body is sent once, then 64 KiB
    // chunks of its last character (a space if empty), each write's result returned, until writing
    // fails.
    if (reply.endless) {
      response.set_chunked_content_provider(
          reply.contentType, [start = reply.body](size_t offset, httplib::DataSink& sink) {
            if (offset == 0)
              return sink.write(start.data(), start.size());
            const std::string more(64 * 1024, start.empty() ? ' ' : start.back());
            return sink.write(more.data(), more.size());
          });
      return;
    }
    if (reply.gzip)
      response.set_header("Content-Encoding", "gzip");
    response.body = reply.gzip ? gzipped(reply.body) : reply.body;
    if (!reply.contentType.empty())
      response.set_header("Content-Type", reply.contentType);
  });

  server_->start();
}

LoopbackBackend::~LoopbackBackend() {
  // Held handlers are woken before the server stops, so none stays parked on changed_ during
  // shutdown.
  release();
  server_->stop();
}

std::string LoopbackBackend::address() const {
  return server_->url();
}

void LoopbackBackend::respond(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void LoopbackBackend::respondAlways(Reply reply) {
  respond([reply](const Received&) { return reply; });
}

void LoopbackBackend::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

std::vector<LoopbackBackend::Received> LoopbackBackend::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

int LoopbackBackend::inFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

int LoopbackBackend::mostInFlight() const {
  std::lock_guard lock(mutex_);
  return mostInFlight_;
}

bool LoopbackBackend::waitForInFlight(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before any waiting, so a count already reached returns true at once;
  // at the deadline the predicate's value is returned.
  return changed_.wait_for(lock, timeout, [&] { return inFlight_ >= count; });
}

}  // namespace farrowcast::test
