/*
 * Builds each attempt's signed POST request from a command. It checks configuration, adds the
 * client version and installation identifier to the command's parameters, and writes them as
 * compact JSON. It then signs the URL with OAuth, using a fresh nonce and the current time. Header
 * values that do not change are computed once, on first use, and shared by every later request.
 */
#include "backend/RequestEnvelope.h"

#include "backend/BackendClientVersion.h"
#include "backend/JsonWriter.h"
#include "backend/OAuthSignature.h"
#include "platform/Clock.h"
#include "platform/NumberText.h"
#include "platform/UuidGenerator.h"

namespace farrowcast {
namespace {

// Failures before sending carry kRequestNotBuilt, which tells them apart from transport failures.
BackendError notBuilt(std::string message) {
  BackendError error;
  error.code = BackendError::kRequestNotBuilt;
  error.message = std::move(message);
  return error;
}

}  // namespace

RequestEnvelope::RequestEnvelope(BackendConfiguration configuration,
                                 std::function<std::string()> installationId, AppInformation app,
                                 Services services)
    : configuration_(std::move(configuration)),
      installationId_(std::move(installationId)),
      app_(std::move(app)),
      services_(services) {}

const FixedHeaderValues& RequestEnvelope::fixedHeaderValues() const {
  // call_once makes concurrent first callers wait for a single computation; later calls read
  // fixed_ without locking.
  std::call_once(fixedOnce_, [this] {
    fixed_ = FixedHeaderValues::compute(app_, services_.device, services_.languages);
  });
  return fixed_;
}

std::variant<HttpRequest, BackendError> RequestEnvelope::buildRequest(const BackendCommand& command) const {
  // Checked first, so an unconfigured client builds and signs nothing.
  if (!configuration_.isConfigured())
    return notBuilt(
        "The backend client must be configured with the application identifier and the client key before it "
        "is used.");

  nlohmann::json body = command.params();
  // Appended: GCC 12 at -O3 reports a false -Wrestrict overlap on "literal" + string.
  body["v"] = std::string("i").append(backendClientVersion);
  // "v" and "iid" replace any parameters of the same names; with no identifier function, "iid" is
  // an empty string.
  body["iid"] = installationId_ ? installationId_() : std::string();
  auto bodyText = writeCompactJson(body);
  if (!bodyText)
    return notBuilt("Backend values must be serialisable to JSON.");

  const FixedHeaderValues& fixed = fixedHeaderValues();
  HttpRequest request;
  request.method = "POST";
  request.url =
      configuration_.serverAddress + "/" + NumberText::integer(kApiVersion) + "/" + command.operation();
  request.body = std::move(*bodyText);
  request.timeout = std::chrono::seconds(60);

  // The clock's seconds are truncated to a whole number for oauth_timestamp.
  const auto timestamp = static_cast<long long>(services_.clock.secondsSince1970());
  // No form body is passed, since the JSON body is not form-encoded, so only the URL and protocol
  // parameters are signed. Each call draws a new UUID as the nonce.
  const std::string authorization =
      signRequest(request.url, request.method, std::nullopt,
                  OAuthCredentials{configuration_.applicationId, configuration_.clientKey},
                  services_.uuids.makeUuid(), timestamp);
  request.headers = {{"Accept-Encoding", fixed.acceptEncoding},
                     {"Accept-Language", fixed.acceptLanguage},
                     {"User-Agent", fixed.userAgent},
                     {"Content-Type", "application/json; charset=utf-8"},
                     {"Authorization", authorization}};
  return request;
}

}  // namespace farrowcast
