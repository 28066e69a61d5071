#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/devserver/EmulatorFault.h"
#include "tools/devserver/InstallationStore.h"
#include "tools/devserver/NonceLedger.h"
#include "tools/devserver/OAuthVerifier.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace farrowcast::devserver {

struct BackendEmulatorOptions {
  std::string applicationId;        // the consumer key every request must carry
  std::string clientKey;            // the consumer secret the signature is checked with; never printed
  std::filesystem::path storeFile;  // installations, as JSON; empty: in memory only
  // The control API under /_emulator/ answers only requests with "Authorization: Bearer <token>";
  // empty: it is not served over HTTP at all (the methods below still work).
  std::string controlToken;
  std::size_t keptRequests = 256;  // the newest requests shown by requests(); older ones are forgotten
};

// One request to /2/* as the emulator saw it.
struct ReceivedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  nlohmann::json body;        // the parsed body; null when it is not JSON or too large to keep
  std::size_t bodyBytes = 0;  // the body's size as received
  bool signatureOk = false;
  std::string signatureProblem;  // why it did not verify
  std::string nonce;
  std::string timestamp;
  std::string fault;  // the kind of fault that answered it, empty for none
  int status = 0;     // the HTTP status answered

  nlohmann::json toJson() const;
};

// Emulates the push backend's POST /2/create and /2/update for the class "_Installation":
//  - every request must carry a valid OAuth 1.0 HMAC-SHA1 signature for the configured consumer key and
//    client key, computed over https://HOST/2/OP as the Host header names it, with a timestamp within 5
//    minutes of the emulator's clock and a nonce not seen within that time (401 otherwise);
//  - bodies past kMaxBodyBytes are refused with 413 before they are read; only the newest
//    `keptRequests` requests are kept, and only bodies up to kKeptBodyBytes are kept parsed;
//  - the body must be a JSON object (Content-Type application/json) with "uuid", "v" and "iid", and
//    "classname" "_Installation" with a "data" object (400 with {"code": 400, "error": ...} otherwise);
//  - create answers {"result": {"data": {"objectId", "createdAt"}}}; update needs "data"."objectId" and
//    answers {"result": {"data": {"objectId", "updatedAt"}}}, or {"code": 101, "error": "object not found
//    for update"} for an unknown identifier.
// Faults (see EmulatorFault) override answers; at most kMaxPendingFaults wait at once. Everything is also
// reachable over HTTP on the same server, with the control token as a bearer token (401 otherwise):
//   POST /_emulator/faults         queue faults: a JSON array of fault objects (or one); all or none
//   GET  /_emulator/faults         the faults still queued
//   GET  /_emulator/requests       the /2/* requests received, oldest first (ReceivedRequest::toJson)
//   GET  /_emulator/installations  {objectId: installation}
//   GET  /_emulator/stats          {"inFlight", "peakInFlight", "pendingFaults", "requests"}
//   POST /_emulator/reset          forget faults, requests, installations and the peak
class BackendEmulator final {
 public:
  static constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
  static constexpr std::size_t kKeptBodyBytes = 16 * 1024;
  static constexpr std::size_t kMaxPendingFaults = 1000;

  struct Stats {
    int inFlight = 0;
    int peakInFlight = 0;  // most /2/* requests being answered at once
    size_t pendingFaults = 0;
    size_t requests = 0;
  };

  explicit BackendEmulator(BackendEmulatorOptions options);
  // Stops first: delayed answers end early.
  ~BackendEmulator();
  BackendEmulator(const BackendEmulator&) = delete;
  BackendEmulator& operator=(const BackendEmulator&) = delete;

  // Adds the routes and gives the server enough workers for delayed answers. The emulator must outlive
  // the server's listening.
  void mount(httplib::Server& server);

  void addFault(EmulatorFault fault);
  // All or none; false when they would not fit in the queue.
  bool addFaults(std::vector<EmulatorFault> faults);
  std::vector<EmulatorFault> pendingFaults() const;
  std::vector<ReceivedRequest> requests() const;
  nlohmann::json installations() const;
  Stats stats() const;
  void reset();
  // Ends every wait of a delayed answer now and makes later ones end at once; call before stopping the
  // server.
  void stop();

 private:
  struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
  };

  void handleOperation(const httplib::Request& request, httplib::Response& response,
                       const std::string& operation);
  void checkSignature(const httplib::Request& request, ReceivedRequest& entry);
  Reply answer(const httplib::Request& request, const std::string& operation, const ReceivedRequest& entry,
               const nlohmann::json& body);
  bool authorizedForControl(const httplib::Request& request) const;
  std::optional<EmulatorFault> takeFault();
  void wait(std::chrono::milliseconds delay);
  void mountControl(httplib::Server& server);

  BackendEmulatorOptions options_;
  OAuthVerifier verifier_;
  InstallationStore store_;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::deque<EmulatorFault> faults_;
  std::deque<ReceivedRequest> requests_;
  NonceLedger nonces_;
  int inFlight_ = 0;
  int peakInFlight_ = 0;
};

}  // namespace farrowcast::devserver
