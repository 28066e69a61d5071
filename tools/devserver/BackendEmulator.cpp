/*
 * Serves an emulated push backend on a cpp-httplib server. Each POST /2/<op> request is logged and
 * checked for an OAuth signature and an unused nonce. It is then answered from the installation
 * store or from the next queued fault. A bearer-gated /_emulator/ API reads and changes that
 * state. All handler threads share mutex_, which guards the fault queue, the request log, the
 * nonce ledger, the stop flag and the in-flight counts. A fault is taken only after the signature
 * check, so its delay never ages the request's timestamp.
 */
#include "tools/devserver/BackendEmulator.h"

#include <httplib.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace farrowcast::devserver {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr int kInvalidRequest = 400;
constexpr int kMissingRequiredField = 135;
// Delayed answers each hold a worker; leave room for the client's requests and the control calls.
constexpr size_t kWorkers = 24;
// Dumps use the replace handler, so invalid UTF-8 in a message or stored value becomes U+FFFD
// instead of throwing inside a handler.
const auto kDump = nlohmann::json::error_handler_t::replace;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Keeps only the media type, lowercased and with spaces removed: "Application/JSON ;
// charset=utf-8" becomes "application/json", and a missing header gives an empty string.
std::string mediaType(const std::string& contentType) {
  std::string type = lower(contentType.substr(0, contentType.find(';')));
  type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
             type.end());
  return type;
}

// Error bodies have the shape {"code": code, "error": message}; the code is independent of the
// HTTP status the caller picks.
std::string errorBody(int code, const std::string& message) {
  return nlohmann::json{{"code", code}, {"error", message}}.dump(-1, ' ', false, kDump);
}

// These connection details come in among the request headers; filtering them keeps the log to what
// the client sent.
bool isServerSideHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

void reply(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, kDump), kJson);
}

}  // namespace

// Headers become an array of [name, value] pairs rather than an object, which keeps their order
// and any repeated names.
nlohmann::json ReceivedRequest::toJson() const {
  nlohmann::json headerList = nlohmann::json::array();
  for (const auto& [name, value] : headers)
    headerList.push_back({name, value});
  return {{"method", method},
          {"path", path},
          {"headers", headerList},
          {"body", body},
          {"bodyBytes", bodyBytes},
          {"signatureOk", signatureOk},
          {"signatureProblem", signatureProblem},
          {"nonce", nonce},
          {"timestamp", timestamp},
          {"fault", fault},
          {"status", status}};
}

// verifier_ and store_ read options_ after it has been moved in; this works only because options_
// is declared before them.
BackendEmulator::BackendEmulator(BackendEmulatorOptions options)
    : options_(std::move(options)),
      verifier_(options_.applicationId, options_.clientKey),
      store_(options_.storeFile) {}

BackendEmulator::~BackendEmulator() {
  stop();
}

void BackendEmulator::mount(httplib::Server& server) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_payload_max_length(kMaxBodyBytes);
  // The capture group is the operation name; answer() decides which names exist, so /2/delete
  // reaches it and gets 404.
  server.Post(R"(/2/([A-Za-z0-9_]+))", [this](const httplib::Request& request, httplib::Response& response) {
    handleOperation(request, response, request.matches[1]);
  });
  mountControl(server);
}

void BackendEmulator::handleOperation(const httplib::Request& request, httplib::Response& response,
                                      const std::string& operation) {
  {
    std::lock_guard lock(mutex_);
    // inFlight_ counts from arrival to the end of the handler, delays included; peakInFlight_
    // keeps the largest value seen since construction or reset().
    peakInFlight_ = std::max(peakInFlight_, ++inFlight_);
  }
  ReceivedRequest entry;
  entry.method = request.method;
  entry.path = request.path;
  for (const auto& [name, value] : request.headers) {
    if (!isServerSideHeader(name))
      entry.headers.emplace_back(name, value);
  }
  // Parsing without exceptions: malformed JSON yields a discarded value, stored as null, which
  // answer() then rejects as not an object.
  nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded())
    body = nullptr;
  entry.bodyBytes = request.body.size();
  // bodyBytes is recorded for every request, but the parsed body only up to kKeptBodyBytes; larger
  // bodies stay null in the log.
  if (request.body.size() <= kKeptBodyBytes)
    entry.body = body;

  // Checked on arrival, as a provider does: a held answer must not make its own timestamp stale.
  checkSignature(request, entry);
  // Each call consumes one use of the front fault, so concurrent requests draw their own faults in
  // the order they reach this point.
  const std::optional<EmulatorFault> fault = takeFault();
  if (fault) {
    entry.fault = EmulatorFault::kindName(fault->kind);
    wait(fault->delay);
  }
  // A fault with a canned answer skips answer() entirely and leaves the store untouched; a fault
  // without one (delay, gzip, charset) still creates or updates the installation.
  Reply answered = fault && fault->answer
                       ? Reply{fault->answer->status, fault->answer->contentType, fault->answer->body}
                       : answer(request, operation, entry, body);
  // Charset and gzip re-encoding apply to whichever reply was chosen, canned or computed.
  if (fault) {
    fault->encode(answered.body, answered.contentType);
    if (fault->gzip)
      response.set_header("Content-Encoding", "gzip");
  }
  response.status = answered.status;
  // An empty body with no content type is sent without a Content-Type, instead of calling
  // set_content with an empty type.
  if (answered.body.empty() && answered.contentType.empty())
    response.body.clear();
  else
    response.set_content(answered.body, answered.contentType.c_str());
  entry.status = answered.status;

  // The entry is logged when its answer is ready, so a delayed request appears after faster ones
  // that arrived later; entries past keptRequests are dropped from the front.
  std::lock_guard lock(mutex_);
  --inFlight_;
  requests_.push_back(std::move(entry));
  while (requests_.size() > options_.keptRequests)
    requests_.pop_front();
}

void BackendEmulator::checkSignature(const httplib::Request& request, ReceivedRequest& entry) {
  // The signed URL is rebuilt from this connection's scheme, the Host header and the path without
  // its query; the query string is passed to the verifier separately.
  const std::string scheme = request.ssl ? "https" : "http";
  const size_t question = request.target.find('?');
  const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
  // Only a form-urlencoded body is handed to the verifier; any other body, JSON included, is
  // passed as empty.
  const bool form =
      mediaType(request.get_header_value("Content-Type")) == "application/x-www-form-urlencoded";
  const OAuthVerifier::Outcome signature =
      verifier_.verify(request.method, scheme + "://" + request.get_header_value("Host") + request.path,
                       query, form ? request.body : std::string(), request.get_header_value("Authorization"));
  entry.signatureOk = signature.ok;
  entry.signatureProblem = signature.problem;
  entry.nonce = signature.nonce;
  entry.timestamp = signature.timestamp;
  if (!entry.signatureOk)
    return;
  // Only a signed request spends its nonce: a forged one must not block the real client's.
  std::lock_guard lock(mutex_);
  // A problem reported by the ledger turns the verified request into a rejected one, with the
  // ledger's text as the reason.
  if (auto problem =
          nonces_.admit(entry.nonce, entry.timestamp, static_cast<std::int64_t>(std::time(nullptr)))) {
    entry.signatureOk = false;
    entry.signatureProblem = std::move(*problem);
  }
}

BackendEmulator::Reply BackendEmulator::answer(const httplib::Request& request, const std::string& operation,
                                               const ReceivedRequest& entry, const nlohmann::json& body) {
  // Checks run in a fixed order and the first failure answers: signature (401), operation name
  // (404), content type, body shape, then class and data object (400).
  if (!entry.signatureOk)
    return {401, kJson, errorBody(401, "unauthorized")};
  // The HTTP status here is 404 while the body's code is 400.
  if (operation != "create" && operation != "update")
    return {404, kJson, errorBody(kInvalidRequest, "unknown operation: " + operation)};
  if (mediaType(request.get_header_value("Content-Type")) != "application/json")
    return {400, kJson, errorBody(kInvalidRequest, "the body must be application/json")};
  if (!body.is_object())
    return {400, kJson, errorBody(kInvalidRequest, "the body must be a JSON object")};
  for (const char* key : {"uuid", "v", "iid"}) {
    if (!body.contains(key) || !body[key].is_string())
      return {400, kJson, errorBody(kInvalidRequest, std::string("the body has no \"") + key + "\" text")};
  }
  // value() with a null default makes a missing or non-text classname fail the comparison too.
  if (body.value("classname", nlohmann::json()) != "_Installation")
    return {400, kJson, errorBody(kInvalidRequest, "only the class \"_Installation\" is served")};
  const auto data = body.find("data");
  if (data == body.end() || !data->is_object())
    return {400, kJson, errorBody(kInvalidRequest, "the body has no \"data\" object")};

  std::string error;
  if (operation == "create") {
    // A backend makes no installation it could not address: these fields must come with the create.
    for (const char* key : {"deviceType", "installationId"}) {
      if (!data->contains(key) || !(*data)[key].is_string())
        return {400, kJson,
                errorBody(kMissingRequiredField, std::string(key) + " must be specified in a create")};
    }
    // On failure the store fills error, which is reported as 500 with code 1.
    const auto saved = store_.create(*data, error);
    if (!saved)
      return {500, kJson, errorBody(1, error)};
    const nlohmann::json result = {
        {"result", {{"data", {{"objectId", saved->objectId}, {"createdAt", saved->time}}}}}};
    return {200, kJson, result.dump()};
  }
  const auto objectId = data->find("objectId");
  if (objectId == data->end() || !objectId->is_string())
    return {400, kJson, errorBody(kInvalidRequest, "an update needs \"data\".\"objectId\"")};
  bool notFound = false;
  const auto saved = store_.update(objectId->get<std::string>(), *data, notFound, error);
  // An unknown objectId keeps HTTP 200 and carries code 101 in the body; only a store failure
  // gives 500.
  if (notFound)
    return {200, kJson, errorBody(101, "object not found for update")};
  if (!saved)
    return {500, kJson, errorBody(1, error)};
  const nlohmann::json result = {
      {"result", {{"data", {{"objectId", saved->objectId}, {"updatedAt", saved->time}}}}}};
  return {200, kJson, result.dump()};
}

// Returns a copy of the front fault and uses up one of its times. A fault queued with times 3
// answers the next three requests, then leaves the queue; the copy keeps the count it had when
// taken.
std::optional<EmulatorFault> BackendEmulator::takeFault() {
  std::lock_guard lock(mutex_);
  if (faults_.empty())
    return std::nullopt;
  EmulatorFault fault = faults_.front();
  if (--faults_.front().times <= 0)
    faults_.pop_front();
  return fault;
}

// Waits on stopped_ instead of sleeping so stop() can cut it short. The predicate also covers a
// stop that came before this wait. wait_for releases mutex_ while waiting, so other requests are
// not blocked.
void BackendEmulator::wait(std::chrono::milliseconds delay) {
  if (delay.count() <= 0)
    return;
  std::unique_lock lock(mutex_);
  stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

// stopping_ is set under the mutex before notifying, so a waiter cannot check the flag and then
// miss the wakeup; nothing clears it again.
void BackendEmulator::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
}

void BackendEmulator::addFault(EmulatorFault fault) {
  addFaults({std::move(fault)});
}

bool BackendEmulator::addFaults(std::vector<EmulatorFault> faults) {
  std::lock_guard lock(mutex_);
  // Room left is kMaxPendingFaults minus what is queued, clamped at zero so the subtraction cannot
  // wrap. With 990 queued, 10 more fit and a batch of 11 is refused whole.
  if (faults.size() > kMaxPendingFaults - std::min(faults_.size(), kMaxPendingFaults))
    return false;
  for (EmulatorFault& fault : faults)
    faults_.push_back(std::move(fault));
  return true;
}

std::vector<EmulatorFault> BackendEmulator::pendingFaults() const {
  std::lock_guard lock(mutex_);
  return {faults_.begin(), faults_.end()};
}

std::vector<ReceivedRequest> BackendEmulator::requests() const {
  std::lock_guard lock(mutex_);
  return {requests_.begin(), requests_.end()};
}

nlohmann::json BackendEmulator::installations() const {
  return store_.all();
}

BackendEmulator::Stats BackendEmulator::stats() const {
  std::lock_guard lock(mutex_);
  return {inFlight_, peakInFlight_, faults_.size(), requests_.size()};
}

// The peak restarts at the current in-flight count, not zero, since requests still being answered
// will decrement inFlight_ later. The store is cleared after the mutex is released.
void BackendEmulator::reset() {
  {
    std::lock_guard lock(mutex_);
    faults_.clear();
    requests_.clear();
    peakInFlight_ = inFlight_;
  }
  store_.clear();
}

bool BackendEmulator::authorizedForControl(const httplib::Request& request) const {
  const std::string expected = "Bearer " + options_.controlToken;
  const std::string given = request.get_header_value("Authorization");
  // Lengths are compared first because CRYPTO_memcmp needs equal sizes; it then compares in
  // constant time, whatever the position of the first difference.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

void BackendEmulator::mountControl(httplib::Server& server) {
  // With no token neither the gate nor any control route is installed, so /_emulator/ paths match
  // no route.
  if (options_.controlToken.empty())
    return;
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    // rfind from position 0 is a prefix test. Other paths pass through untouched, and control
    // paths reach their routes only with the right token.
    if (request.path.rfind("/_emulator/", 0) != 0 || authorizedForControl(request))
      return httplib::Server::HandlerResponse::Unhandled;
    response.set_header("WWW-Authenticate", "Bearer");
    reply(response, 401, {{"error", "the control API needs the token from the state folder"}});
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Post("/_emulator/faults", [this](const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json given = nlohmann::json::parse(request.body, nullptr, false);
    if (given.is_discarded())
      return reply(response, 400, {{"error", "the body is not JSON"}});
    // A single object is treated as a one-element array. Every element is parsed before any is
    // queued, so one bad element rejects the whole request.
    const nlohmann::json list = given.is_array() ? given : nlohmann::json::array({given});
    std::vector<EmulatorFault> faults;
    for (const nlohmann::json& object : list) {
      std::string error;
      auto fault = EmulatorFault::fromJson(object, error);
      if (!fault)
        return reply(response, 400, {{"error", error}});
      faults.push_back(std::move(*fault));
    }
    const size_t queued = faults.size();
    // An empty array queues nothing and still answers 200 with queued 0.
    if (!addFaults(std::move(faults)))
      return reply(response, 400, {{"error", "at most 1000 faults may wait at once"}});
    reply(response, 200, {{"queued", queued}});
  });
  server.Get("/_emulator/faults", [this](const httplib::Request&, httplib::Response& response) {
    nlohmann::json list = nlohmann::json::array();
    for (const EmulatorFault& fault : pendingFaults())
      list.push_back(fault.toJson());
    reply(response, 200, list);
  });
  server.Get("/_emulator/requests", [this](const httplib::Request&, httplib::Response& response) {
    nlohmann::json list = nlohmann::json::array();
    for (const ReceivedRequest& received : requests())
      list.push_back(received.toJson());
    reply(response, 200, list);
  });
  server.Get("/_emulator/installations", [this](const httplib::Request&, httplib::Response& response) {
    reply(response, 200, installations());
  });
  server.Get("/_emulator/stats", [this](const httplib::Request&, httplib::Response& response) {
    const Stats now = stats();
    reply(response, 200,
          {{"inFlight", now.inFlight},
           {"peakInFlight", now.peakInFlight},
           {"pendingFaults", now.pendingFaults},
           {"requests", now.requests}});
  });
  server.Post("/_emulator/reset", [this](const httplib::Request&, httplib::Response& response) {
    reset();
    reply(response, 200, nlohmann::json::object());
  });
}

}  // namespace farrowcast::devserver
