/*
 * Exercises RequestEnvelope, which turns a BackendCommand into a signed HttpRequest or refuses
 * with a BackendError. The fixture owns a fake clock, a scripted UUID generator, a fake device and
 * fake languages, and gives them to every envelope it makes. Tests can therefore steer the
 * timestamp and nonce, and count how often the device is queried. The tests cover the URL and
 * method, the OAuth pairs in the Authorization header, and the JSON body. They also cover the
 * order and content of the five headers, the fixed values computed on first use, and the inputs
 * that make building fail.
 */
#include "backend/RequestEnvelope.h"

#include <gtest/gtest.h>

#include "backend/OAuthSignature.h"
#include "tests/backend/AuthorizationPairs.h"
#include "tests/backend/EnvelopeFakes.h"

namespace farrowcast {
namespace {

constexpr const char* kApplicationId = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
constexpr const char* kClientKey = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
constexpr const char* kInstallationId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

// Splits the Authorization header into name-value pairs. A map allows lookup by name and
// order-free comparison; a request without the header gives an empty map.
std::map<std::string, std::string> authorization(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers)
    if (name == "Authorization") {
      const auto pairs = test::authorizationPairs(value);
      return {pairs.begin(), pairs.end()};
    }
  return {};
}

class RequestEnvelopeTest : public testing::Test {
 protected:
  static BackendConfiguration configuration(std::string server = "https://api.example.test") {
    return {kApplicationId, kClientKey, std::move(server), ""};
  }

  // Each call makes a new envelope, so its fixed header values start uncomputed. The fakes it
  // receives stay in the fixture, so a test can still change or inspect them after construction.
  std::unique_ptr<RequestEnvelope> envelope(BackendConfiguration config = configuration()) {
    return std::make_unique<RequestEnvelope>(
        std::move(config), [] { return std::string(kInstallationId); }, AppInformation::forThisBuild(),
        RequestEnvelope::Services{clock_, uuids_, device_, languages_});
  }

  // Defaults to a create with empty parameters and no session token, made with the fixture's UUID
  // generator.
  BackendCommand command(nlohmann::json params = nlohmann::json::object(),
                         std::optional<std::string> sessionToken = std::nullopt,
                         std::string operation = "create") {
    return BackendCommand(std::move(operation), std::move(params), std::move(sessionToken), uuids_);
  }

  // On an error, records a non-fatal failure with the message and returns an empty request, so the
  // rest of the test still runs.
  static HttpRequest built(const std::variant<HttpRequest, BackendError>& result) {
    if (const auto* error = std::get_if<BackendError>(&result)) {
      ADD_FAILURE() << "not built: " << error->message.value_or("");
      return {};
    }
    return std::get<HttpRequest>(result);
  }

  test::FakeClock clock_{1418054400.0};
  test::ScriptedUuidGenerator uuids_;
  test::FakeDevice device_;
  test::FakeLanguages languages_{{"de-DE", "fr"}};
};

// The operation is the last path segment under /2/ of the configured server, port included; POST, 60 s.
TEST_F(RequestEnvelopeTest, PostsToOperationPath) {
  const struct {
    const char* server;
    const char* operation;
    const char* url;
  } rows[] = {{"https://api.example.test", "create", "https://api.example.test/2/create"},
              {"https://api.example.test", "update", "https://api.example.test/2/update"},
              {"https://127.0.0.1:8443", "create", "https://127.0.0.1:8443/2/create"}};
  for (const auto& row : rows) {
    const HttpRequest request =
        built(envelope(configuration(row.server))->buildRequest(command({}, {}, row.operation)));
    EXPECT_EQ(request.url, row.url);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
  }
}

// Through the envelope the signature matches the known vector; the clock's fraction of a second is dropped.
TEST_F(RequestEnvelopeTest, SignsKnownVector) {
  // The command is made before the UUID is queued, so the queued value becomes the nonce of the
  // build, as the oauth_nonce check confirms.
  const BackendCommand create = command();
  uuids_.queue("6F9619FF-8B86-D011-B42D-00C04FC964FF");
  // A fraction of .9 shows the timestamp is truncated, not rounded up.
  clock_.set(1418054400.9);
  const auto pairs = authorization(built(envelope()->buildRequest(create)));
  // Exactly six pairs. The signature is compared in its percent-encoded form, with %3D standing
  // for a trailing =.
  EXPECT_EQ(pairs.size(), 6u);
  EXPECT_EQ(pairs.at("oauth_nonce"), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(pairs.at("oauth_timestamp"), "1418054400");
  EXPECT_EQ(pairs.at("oauth_consumer_key"), kApplicationId);
  EXPECT_EQ(pairs.at("oauth_signature"), "jT4M6ZmHEiT1FKOLfrapbfMrGnU%3D");
}

// The body is compact JSON: the parameters, "uuid", "v" and the stored "iid", the last two overwriting.
TEST_F(RequestEnvelopeTest, BodyCarriesCommonMembers) {
  const BackendCommand update = command({{"deviceToken", "0a1b"},
                                         {"channels", {"marlune"}},
                                         {"badge", {{"__op", "Delete"}}},
                                         {"count", 3},
                                         {"ratio", 0.5},
                                         {"nothing", nullptr},
                                         {"v", "a1.0"},
                                         {"iid", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"}});
  const HttpRequest request = built(envelope()->buildRequest(update));

  // The expected body starts from the command's own parameters, which already hold its "uuid".
  // Assigning "v" and "iid" replaces the caller's values. Comparing dump() strings works because
  // nlohmann::json keeps object keys sorted.
  nlohmann::json expected = update.params();
  expected["v"] = "i1.2.19";
  expected["iid"] = kInstallationId;
  EXPECT_EQ(request.body, expected.dump());
  const auto body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body["uuid"], update.params()["uuid"]);
  // No session token was given, so the member must be absent rather than null.
  EXPECT_FALSE(body.contains("session_token"));
}

// "session_token" travels only with a command that has a session token.
TEST_F(RequestEnvelopeTest, SessionTokenOnlyWhenGiven) {
  const auto body = nlohmann::json::parse(built(envelope()->buildRequest(command({}, "r:token"))).body);
  EXPECT_EQ(body["session_token"], "r:token");
}

// Every attempt of one command keeps its "uuid" but gets a new nonce, and the clock's current second.
TEST_F(RequestEnvelopeTest, EachAttemptSignedAfresh) {
  const auto builder = envelope();
  const BackendCommand create = command();
  // The same builder and command are used three times: twice within one second, then once after
  // the clock moves on. The clock value 1418054401.2 truncates to 1418054401.
  const HttpRequest first = built(builder->buildRequest(create));
  const HttpRequest sameSecond = built(builder->buildRequest(create));
  clock_.set(1418054401.2);
  const HttpRequest nextSecond = built(builder->buildRequest(create));

  EXPECT_EQ(nlohmann::json::parse(first.body)["uuid"], nlohmann::json::parse(nextSecond.body)["uuid"]);
  EXPECT_NE(authorization(first).at("oauth_nonce"), authorization(sameSecond).at("oauth_nonce"));
  EXPECT_EQ(authorization(first).at("oauth_timestamp"), authorization(sameSecond).at("oauth_timestamp"));
  EXPECT_EQ(authorization(nextSecond).at("oauth_timestamp"), "1418054401");
  // Within one second only the nonce differs, yet the signature changes, so the nonce is part of
  // what is signed.
  EXPECT_NE(authorization(first).at("oauth_signature"), authorization(sameSecond).at("oauth_signature"));
}

// The body never enters the signature: different parameters under one nonce and second sign alike.
TEST_F(RequestEnvelopeTest, BodyNotSigned) {
  const auto builder = envelope();
  const BackendCommand a = command({{"deviceToken", "aa"}});
  const BackendCommand b = command({{"deviceToken", "bb"}, {"channels", {"x"}}});
  // Queuing the same UUID before each build forces equal nonces. With the second also equal,
  // identical Authorization pairs show the differing bodies play no part in the signature.
  uuids_.queue("11111111-1111-4111-8111-111111111111");
  const HttpRequest first = built(builder->buildRequest(a));
  uuids_.queue("11111111-1111-4111-8111-111111111111");
  const HttpRequest second = built(builder->buildRequest(b));
  EXPECT_NE(first.body, second.body);
  EXPECT_EQ(authorization(first), authorization(second));
}

// Exactly the five headers, in their fixed forms.
TEST_F(RequestEnvelopeTest, CarriesTheFiveHeaders) {
  // A scale of 2.0 must appear in the User-Agent with six decimals, as Scale/2.000000.
  device_.scale = 2.0;
  const HttpRequest request = built(envelope()->buildRequest(command()));
  ASSERT_EQ(request.headers.size(), 5u);
  // Every header but the last has a fixed value. The last, Authorization, changes with every
  // build, so only its name and "OAuth " prefix are checked.
  const std::vector<std::pair<std::string, std::string>> fixed(request.headers.begin(),
                                                               request.headers.end() - 1);
  EXPECT_EQ(fixed, (std::vector<std::pair<std::string, std::string>>{
                       {"Accept-Encoding", "gzip"},
                       {"Accept-Language", "de-DE, fr, en-us;q=0.8"},
                       {"User-Agent",
                        "org.farrowcast.Farrowcast/0.1.0 (unknown, Linux 6.1.0-18-amd64, ThinkPad, "
                        "Scale/2.000000)"},
                       {"Content-Type", "application/json; charset=utf-8"}}));
  EXPECT_EQ(request.headers.back().first, "Authorization");
  EXPECT_EQ(request.headers.back().second.rfind("OAuth ", 0), 0u);
}

// The fixed values are computed on first use only: a later change of languages does not show.
TEST_F(RequestEnvelopeTest, FixedHeadersComputedOnce) {
  const auto builder = envelope();
  // Constructing the envelope alone does not query the device.
  EXPECT_EQ(device_.asked, 0);
  built(builder->buildRequest(command()));
  // Languages changed after the first build must not show in later requests, and the device is
  // still asked only once.
  languages_.set({"ja"});
  const HttpRequest later = built(builder->buildRequest(command()));
  EXPECT_EQ(later.headers[1].second, "de-DE, fr, en-us;q=0.8");
  EXPECT_EQ(device_.asked, 1);
}

struct FixedCase {
  const char* name;
  std::optional<double> scale;
  std::vector<std::string> languages;
  const char* acceptLanguage;
  const char* userAgentEnd;
};

class FixedHeaderValuesTest : public testing::TestWithParam<FixedCase> {};

// Missing scale prints as 1.000000; no known language leaves the fallback alone, without a stray comma.
TEST_P(FixedHeaderValuesTest, Computes) {
  test::FakeDevice device;
  device.scale = GetParam().scale;
  const test::FakeLanguages languages(GetParam().languages);
  // Computes the values directly, without an envelope.
  const auto values = FixedHeaderValues::compute(AppInformation::forThisBuild(), device, languages);
  EXPECT_EQ(values.acceptEncoding, "gzip");
  EXPECT_EQ(values.acceptLanguage, GetParam().acceptLanguage);
  EXPECT_TRUE(values.userAgent.ends_with(GetParam().userAgentEnd)) << values.userAgent;
}

// Accept-Language joins the languages with ", " and always ends with en-us;q=0.8; with no
// languages, that fallback stands alone.
INSTANTIATE_TEST_SUITE_P(
    Devices, FixedHeaderValuesTest,
    testing::Values(
        FixedCase{"NoScale", std::nullopt, {"en-US"}, "en-US, en-us;q=0.8", ", ThinkPad, Scale/1.000000)"},
        FixedCase{"FractionalScale", 1.25, {"fr"}, "fr, en-us;q=0.8", ", Scale/1.250000)"},
        FixedCase{"NoLanguage", 2.0, {}, "en-us;q=0.8", ", Scale/2.000000)"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FailureCase {
  const char* name;
  BackendConfiguration configuration;
  nlohmann::json params;
  const char* messagePart;
};

class RequestEnvelopeFailureTest : public RequestEnvelopeTest,
                                   public testing::WithParamInterface<FailureCase> {};

// A missing configuration or a value JSON cannot hold fails at once with a message and no request.
TEST_P(RequestEnvelopeFailureTest, RefusesToBuild) {
  // Each row gets a new envelope with its own configuration, and only its parameters carry a bad
  // value.
  const auto result = envelope(GetParam().configuration)->buildRequest(command(GetParam().params));
  ASSERT_TRUE(std::holds_alternative<BackendError>(result));
  const auto& error = std::get<BackendError>(result);
  EXPECT_EQ(error.code, BackendError::kRequestNotBuilt);
  ASSERT_TRUE(error.message.has_value());
  EXPECT_NE(error.message->find(GetParam().messagePart), std::string::npos) << *error.message;
  // The client key must appear neither in the message nor anywhere in the details.
  EXPECT_EQ(error.message->find(kClientKey), std::string::npos);
  EXPECT_EQ(error.details.dump().find(kClientKey), std::string::npos);
}

// A complete configuration, so the rows using it can only fail on their parameters.
const BackendConfiguration kConfigured{kApplicationId, kClientKey, "https://api.example.test", ""};
constexpr const char* kNotConfigured =
    "must be configured with the application identifier and the client key";
constexpr const char* kNotJson = "must be serialisable to JSON";

// An empty application identifier or client key fails as not configured. Everything else fails as
// not serialisable: NaN, negative infinity (-HUGE_VAL), a NaN deep inside, and UTF-8 cut off after
// the lead byte \xC3. An invalid byte in a key, a binary value and a discarded value fail the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Faults, RequestEnvelopeFailureTest,
    testing::Values(FailureCase{"NoApplicationId", {"", kClientKey, "https://h", ""}, {}, kNotConfigured},
                    FailureCase{"NoClientKey", {kApplicationId, "", "https://h", ""}, {}, kNotConfigured},
                    FailureCase{"NaN", kConfigured, {{"x", std::nan("")}}, kNotJson},
                    FailureCase{"Infinity", kConfigured, {{"x", -HUGE_VAL}}, kNotJson},
                    FailureCase{"NaNDeepInside", kConfigured, {{"a", {{"b", {1, std::nan("")}}}}}, kNotJson},
                    FailureCase{"InvalidUtf8Value", kConfigured, {{"x", "ab\xC3"}}, kNotJson},
                    FailureCase{"InvalidUtf8Key", kConfigured, {{"a", {{"\xFF", 1}}}}, kNotJson},
                    FailureCase{
                        "BinaryValue", kConfigured, {{"x", nlohmann::json::binary({1, 2})}}, kNotJson},
                    FailureCase{"DiscardedValue",
                                kConfigured,
                                {{"x", nlohmann::json(nlohmann::json::value_t::discarded)}},
                                kNotJson}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast
