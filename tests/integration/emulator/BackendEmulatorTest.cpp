/*
 * Tests the backend emulator that the dev server runs, speaking HTTPS to it the way a client would
 * and checking both the answers and what the emulator stored and logged. Requests are signed by
 * the OAuth 1.0 HMAC-SHA1 signer defined here, wrapped in an installation save envelope, and
 * posted to "/2/create" or "/2/update" by the fixture's post, which builds each request from a
 * Call. The fixture starts a fresh DevServer per test and reads its store, request log, fault
 * queue and stats through that server's accessors. port and caFile are virtual, so
 * InProcessEmulatorTest reuses the same client and post against an emulator mounted on a server of
 * its own. Faults queued before a request replace or delay the answers that follow.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/DevServer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tools/devserver/BackendEmulator.h"
#include "tools/devserver/TlsCertificates.h"

namespace farrowcast {
namespace {

using nlohmann::json;
using test::DevServer;

// A signer of our own, written apart from both the emulator and the backend layer.
std::string encode(const std::string& text) {
  // Percent-encodes every byte except ASCII letters, digits and "-._~", in uppercase hex as OAuth
  // signing expects; for example a space becomes "%20" and "/" becomes "%2F".
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Room for "%", two hex digits and the terminating NUL.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string freshNonce() {
  // thread_local gives each thread its own generator, because
  // HeldAnswersOverlapAndEndWithTheServer signs requests from several client threads at once.
  thread_local std::mt19937_64 random{std::random_device{}()};
  char text[40];
  // Fills a UUID-shaped 8-4-4-4-12 field of uppercase hex, 36 characters plus NUL in the 40-byte
  // buffer. The masks keep each field within its width. Every call yields a fresh value, since the
  // emulator refuses a nonce it has already seen.
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(random()),
                static_cast<unsigned>(random() & 0xFFFF), static_cast<unsigned>(random() & 0xFFFF),
                static_cast<unsigned>(random() & 0xFFFF),
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
  return text;
}

// Builds the Authorization header value for a POST to url. The nonce and timestamp placed in the
// header are the same ones that were signed.
std::string authorization(const std::string& url, const std::string& consumerKey,
                          const std::string& clientKey, long clockOffsetSeconds) {
  const std::string nonce = freshNonce();
  // The offset shifts the signed time to mimic a skewed clock: -360 makes the signature six
  // minutes old and it is refused, while ±240 is accepted.
  const std::string timestamp = std::to_string(std::time(nullptr) + clockOffsetSeconds);
  // The parameter names are already in sorted byte order, as the signature base string requires.
  // The JSON body takes no part in the signature.
  const std::string parameters = "oauth_consumer_key=" + encode(consumerKey) + "&oauth_nonce=" + nonce +
                                 "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=" + timestamp +
                                 "&oauth_version=1.0";
  const std::string base = "POST&" + encode(url) + "&" + encode(parameters);
  // The key is the encoded client key, then "&", then an empty token secret.
  const std::string key = encode(clientKey) + "&";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(base.data()), base.size(), digest, &length);
  // A 20-byte SHA-1 digest encodes to 28 base64 characters plus the NUL that EVP_EncodeBlock
  // writes, so 64 bytes are plenty.
  unsigned char signature[64];
  EVP_EncodeBlock(signature, digest, static_cast<int>(length));
  // The signature is percent-encoded as well, because base64 may contain "+", "/" and "=".
  return "OAuth oauth_consumer_key=\"" + encode(consumerKey) + "\", oauth_nonce=\"" + nonce +
         "\", oauth_signature=\"" + encode(reinterpret_cast<char*>(signature)) +
         "\", oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"" + timestamp +
         "\", oauth_version=\"1.0\"";
}

// Inflates a gzip body in one call. Window bits of 31 (15 plus 16) select the gzip wrapper.
std::string gunzip(const std::string& data) {
  z_stream stream{};
  inflateInit2(&stream, 31);
  // Output is capped at 64 KiB. Anything that does not reach Z_STREAM_END within that space
  // returns the marker text, which then fails the JSON check in isCreatedReply.
  std::string out(64 * 1024, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return status == Z_STREAM_END ? out : "(not gzip)";
}

// Wraps data in the save envelope the emulator checks. The rejection rows show that removing "iid"
// or changing "classname" earns a 400. Each body gets a fresh "uuid".
json installationBody(json data) {
  return {{"classname", "_Installation"},
          {"data", std::move(data)},
          {"uuid", freshNonce()},
          {"v", "i1.2.19"},
          {"iid", "0F8FAD5B-D9CB-469F-A165-70867728950E"}};
}

// Describes one request. The defaults give a well-formed, correctly signed create, and each
// rejection row alters exactly one field through adjusted.
struct Call {
  std::string operation = "create";
  json body;
  std::string consumerKey = DevServer::kDemoApplicationId;
  std::string clientKey = DevServer::kDemoClientKey;
  std::string signedHost;  // empty: as addressed
  std::string contentType = "application/json; charset=utf-8";
  bool sign = true;
  long clockOffsetSeconds = 0;  // how far the signer's clock is from the emulator's
};

// The least a create must carry.
const json kData = {{"deviceType", "ios"}, {"installationId", "3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"}};

// kData carries the fields a create needs; other data passed here produces the rows that lack one
// of them.
Call createCall(json data) {
  Call call;
  call.body = installationBody(std::move(data));
  return call;
}

// An update reuses the create envelope. Without an "objectId" in data, as in updateCall(kData),
// the emulator answers 400.
Call updateCall(json data) {
  Call call = createCall(std::move(data));
  call.operation = "update";
  return call;
}

// Takes the Call by value, so the lambda changes a copy; this lets each parameter row be built in
// a single expression.
Call adjusted(Call call, const std::function<void(Call&)>& change) {
  change(call);
  return call;
}

class BackendEmulatorTest : public ::testing::Test {
 protected:
  // Each test gets its own server, so the store and request log start empty. RejectedRequestTest
  // relies on this when it expects no installations and exactly one log entry.
  void SetUp() override {
    std::string error;
    server_ = DevServer::start(error);
    ASSERT_TRUE(server_) << error;
  }

  // Virtual so that InProcessEmulatorTest can point client and post at its own loopback server and
  // certificate authority.
  virtual int port() const { return server_->backendPort(); }
  virtual std::filesystem::path caFile() const { return server_->caFile(); }

  // A new client per request. It verifies the server certificate against the run's CA file and
  // leaves decompression off, so the gzip fault's raw bytes reach the test. The read timeout lets
  // a held answer show up as a failed result.
  std::unique_ptr<httplib::SSLClient> client(int readTimeoutSeconds) const {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port());
    client->set_ca_cert_path(caFile().c_str());
    client->enable_server_certificate_verification(true);
    client->set_decompress(false);
    client->set_read_timeout(readTimeoutSeconds, 0);
    return client;
  }

  httplib::Result post(const Call& call, int readTimeoutSeconds = 10) const {
    const std::string path = "/2/" + call.operation;
    const std::string host = call.signedHost.empty() ? "127.0.0.1" : call.signedHost;
    httplib::Headers headers;
    if (call.sign) {
      const std::string url = "https://" + host + ":" + std::to_string(port()) + path;
      headers.emplace("Authorization",
                      authorization(url, call.consumerKey, call.clientKey, call.clockOffsetSeconds));
    }
    return client(readTimeoutSeconds)
        ->Post(path.c_str(), headers, call.body.dump(), call.contentType.c_str());
  }

  // Expects a 200 and returns the parsed body. Parsing with exceptions off yields a discarded
  // value for a body that is not JSON, and a failed request yields null.
  json create(json data) const {
    const auto result = post(createCall(std::move(data)));
    EXPECT_TRUE(result && result->status == 200);
    return result ? json::parse(result->body, nullptr, false) : json();
  }

  std::unique_ptr<DevServer> server_;
};

// An object identifier is exactly ten ASCII letters or digits.
const std::regex kObjectId("[A-Za-z0-9]{10}");
// UTC time with three millisecond digits and a trailing Z.
const std::regex kTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

// A create stores the fields and answers the identifier and time; an update merges, deleting on request.
TEST_F(BackendEmulatorTest, CreateThenUpdateRoundTrip) {
  const auto created = post(createCall({{"deviceType", "ios"},
                                        {"installationId", "3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"},
                                        {"channels", {"marlune"}},
                                        {"badge", 0},
                                        {"timeZone", "Europe/Berlin"}}));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 200);
  EXPECT_EQ(created->get_header_value("Content-Type"), "application/json; charset=utf-8");
  const json createdData = json::parse(created->body)["result"]["data"];
  // A create answers only the two fields objectId and createdAt.
  ASSERT_EQ(createdData.size(), 2u) << created->body;
  const std::string id = createdData["objectId"];
  EXPECT_TRUE(std::regex_match(id, kObjectId)) << id;
  EXPECT_TRUE(std::regex_match(createdData["createdAt"].get<std::string>(), kTime)) << created->body;

  // The update merges its fields into the stored record. The "__op" Delete removes timeZone, while
  // fields the update does not mention, such as deviceType and channels, stay as created.
  const auto updated = post(updateCall(
      {{"objectId", id}, {"badge", 3}, {"timeZone", {{"__op", "Delete"}}}, {"deviceToken", "ab01"}}));
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->status, 200);
  const json updatedData = json::parse(updated->body)["result"]["data"];
  EXPECT_EQ(updatedData["objectId"], id);
  EXPECT_TRUE(std::regex_match(updatedData["updatedAt"].get<std::string>(), kTime)) << updated->body;

  const json stored = server_->installations().value()[id];
  EXPECT_EQ(stored["deviceType"], "ios");
  EXPECT_EQ(stored["channels"], json({"marlune"}));
  EXPECT_EQ(stored["badge"], 3);
  EXPECT_EQ(stored["deviceToken"], "ab01");
  EXPECT_FALSE(stored.contains("timeZone"));
  EXPECT_EQ(stored["createdAt"], createdData["createdAt"]);

  // The log holds the requests in arrival order, with each body as it was sent.
  const json log = server_->requests().value();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["path"], "/2/create");
  EXPECT_EQ(log[1]["path"], "/2/update");
  EXPECT_TRUE(log[0]["signatureOk"].get<bool>() && log[1]["signatureOk"].get<bool>());
  EXPECT_EQ(log[1]["body"]["data"]["badge"], 3);
}

// The installations file is replaced whole, readable by its owner only, and read again by a later run.
TEST_F(BackendEmulatorTest, InstallationsOutliveTheServer) {
  // A state folder of the test's own, so a second server started on the same folder reads what the
  // first one wrote.
  const test::TempDir state;
  DevServer::Options options;
  options.stateDir = state.path();
  std::string error;
  server_ = DevServer::start(options, error);
  ASSERT_TRUE(server_) << error;
  const std::string id = create(kData)["result"]["data"]["objectId"];
  // Masking st_mode with 0777 keeps only the permission bits; 0600 means read and write for the
  // owner alone.
  struct stat info {};
  ASSERT_EQ(::stat(state.file("installations.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The first server is stopped before the second starts on the same folder.
  server_.reset();

  server_ = DevServer::start(options, error);
  ASSERT_TRUE(server_) << error;
  // This update can find the identifier only if the second run loaded it from the file.
  const auto updated = post(updateCall({{"objectId", id}, {"badge", 1}}));
  ASSERT_TRUE(updated);
  EXPECT_EQ(json::parse(updated->body)["result"]["data"]["objectId"], id) << updated->body;
}

// An update for an identifier the backend does not know answers code 101 with status 200.
TEST_F(BackendEmulatorTest, UnknownObjectIdAnswers101) {
  // The identifier has the right shape, ten letters or digits, so the refusal comes from the store
  // lookup rather than from its format.
  const auto result = post(updateCall({{"objectId", "NoSuchId00"}, {"badge", 1}}));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(json::parse(result->body), json({{"code", 101}, {"error", "object not found for update"}}));
}

// One refused request: name becomes the test name suffix, and status is the answer expected.
struct Rejection {
  const char* name;
  Call call;
  int status;
};

class RejectedRequestTest : public BackendEmulatorTest, public ::testing::WithParamInterface<Rejection> {};

// Requests that are not signed for this backend, or not shaped like an installation save, change nothing.
TEST_P(RejectedRequestTest, ChangesNothing) {
  const auto result = post(GetParam().call);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, GetParam().status) << result->body;
  EXPECT_TRUE(server_->installations().value().empty());
  const json log = server_->requests().value();
  ASSERT_EQ(log.size(), 1u);
  // Only the 401 rows fail the signature check; the others are signed correctly and fail a later
  // check. The signature problem is printed if this expectation fails.
  EXPECT_EQ(log[0]["signatureOk"].get<bool>(), GetParam().status != 401) << log[0]["signatureProblem"];
}

// Each row departs from a valid create in one way. The ±360-second rows fall outside the window
// that accepts the ±240 seconds of TimestampWithinFiveMinutesIsAccepted.
INSTANTIATE_TEST_SUITE_P(
    Requests, RejectedRequestTest,
    ::testing::Values(
        Rejection{"wrongClientKey",
                  adjusted(createCall(kData), [](Call& c) { c.clientKey = std::string(40, 'x'); }), 401},
        Rejection{"wrongApplicationId",
                  adjusted(createCall(kData), [](Call& c) { c.consumerKey = std::string(40, 'x'); }), 401},
        Rejection{"unsigned", adjusted(createCall(kData), [](Call& c) { c.sign = false; }), 401},
        Rejection{"timestampSixMinutesOld",
                  adjusted(createCall(kData), [](Call& c) { c.clockOffsetSeconds = -360; }), 401},
        Rejection{"timestampSixMinutesAhead",
                  adjusted(createCall(kData), [](Call& c) { c.clockOffsetSeconds = 360; }), 401},
        Rejection{"signedForAnotherHost",
                  adjusted(createCall(kData), [](Call& c) { c.signedHost = "localhost"; }), 401},
        Rejection{"notJsonMediaType",
                  adjusted(createCall(kData), [](Call& c) { c.contentType = "text/plain"; }), 400},
        Rejection{"noInstallationId", adjusted(createCall(kData), [](Call& c) { c.body.erase("iid"); }), 400},
        Rejection{"otherClass", adjusted(createCall(kData), [](Call& c) { c.body["classname"] = "_User"; }),
                  400},
        Rejection{"updateWithoutObjectId", updateCall(kData), 400},
        Rejection{"createWithoutDeviceType",
                  createCall({{"installationId", "3f2a9c1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b"}}), 400},
        Rejection{"createWithoutInstallationId", createCall({{"deviceType", "ios"}, {"deviceToken", "0aff"}}),
                  400},
        Rejection{"unknownOperation", adjusted(createCall(kData), [](Call& c) { c.operation = "delete"; }),
                  404}),
    [](const auto& row) { return std::string(row.param.name); });

// A signed header sent again is refused: one header makes one object at most.
TEST_F(BackendEmulatorTest, ReplayedAuthorizationIsRefused) {
  // The header is signed once and then sent three times. Each body gets a fresh uuid from
  // installationBody, so the second and third requests are refused for their reused nonce rather
  // than for their body.
  const std::string path = "/2/create";
  const httplib::Headers headers = {
      {"Authorization", authorization("https://127.0.0.1:" + std::to_string(port()) + path,
                                      DevServer::kDemoApplicationId, DevServer::kDemoClientKey, 0)}};
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    const auto result =
        client(10)->Post(path.c_str(), headers, installationBody(kData).dump(), "application/json");
    ASSERT_TRUE(result);
    statuses.push_back(result->status);
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 401, 401}));
  EXPECT_EQ(server_->installations().value().size(), 1u);
  // The second request in the log is the first replay.
  EXPECT_EQ(server_->requests().value()[1]["signatureProblem"], "the nonce was used before");
}

// A clock a few minutes off is tolerated, as a provider does.
TEST_F(BackendEmulatorTest, TimestampWithinFiveMinutesIsAccepted) {
  // Four minutes each way stays inside the accepted window.
  for (const long offset : {-240L, 240L}) {
    const auto result = post(adjusted(createCall(kData), [&](Call& c) { c.clockOffsetSeconds = offset; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << offset << ": " << result->body;
  }
}

// One way of calling the control API without the right credentials.
struct ControlCall {
  const char* name;
  std::optional<std::string> authorization;  // none: no header; "TOKEN" stands for the run's token
};

class ControlApiTest : public BackendEmulatorTest, public ::testing::WithParamInterface<ControlCall> {};

// Only a caller that can read the state folder may steer the emulator or read what it saw.
TEST_P(ControlApiTest, RefusesCallsWithoutTheToken) {
  httplib::Headers headers;
  if (GetParam().authorization) {
    std::string value = *GetParam().authorization;
    // "TOKEN" alone checks that the "Bearer" scheme is required, and "Bearer TOKENx" checks that
    // the token must match exactly rather than merely start the header value.
    if (const auto at = value.find("TOKEN"); at != std::string::npos)
      value.replace(at, 5, server_->controlToken());
    headers.emplace("Authorization", value);
  }
  // Both a read and a write are tried, and both must be refused.
  const auto read = client(10)->Get("/_emulator/requests", headers);
  const auto queued =
      client(10)->Post("/_emulator/faults", headers, R"({"kind":"html"})", "application/json");
  ASSERT_TRUE(read && queued);
  EXPECT_EQ(read->status, 401);
  EXPECT_EQ(queued->status, 401);
  // An empty fault queue shows that the refused POST queued nothing.
  EXPECT_TRUE(server_->pendingFaults().value().empty());
}

INSTANTIATE_TEST_SUITE_P(Callers, ControlApiTest,
                         ::testing::Values(ControlCall{"noHeader", std::nullopt},
                                           ControlCall{"wrongToken", "Bearer 0123456789abcdef"},
                                           ControlCall{"tokenWithoutScheme", "TOKEN"},
                                           ControlCall{"tokenWithExtraText", "Bearer TOKENx"}),
                         [](const auto& row) { return std::string(row.param.name); });

// The control token file must be readable by its owner only, and the token itself is 64 characters
// long.
TEST_F(BackendEmulatorTest, ControlTokenIsReadableByItsOwnerOnly) {
  struct stat info {};
  ASSERT_EQ(::stat((server_->stateDir() / "control-token").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(server_->controlToken().size(), 64u);
}

// A body past the limit is refused before it is read, and nothing of it is kept.
TEST_F(BackendEmulatorTest, OversizedBodyIsRefusedUnkept) {
  // This body is 2 MiB and lacks installationId. The 413, rather than a 400, shows that the size
  // check comes first, and the empty log shows the body was never recorded.
  Call call = createCall({{"deviceType", "ios"}, {"padding", std::string(2 * 1024 * 1024, 'x')}});
  const auto result = post(call);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
  EXPECT_TRUE(server_->requests().value().empty());
  EXPECT_TRUE(server_->installations().value().empty());
}

// The store is replaced through a fresh temporary file: links planted where it goes are replaced, never
// followed.
TEST_F(BackendEmulatorTest, StoreWritesDoNotFollowPlantedLinks) {
  // Both the temporary name and the final name are symlinks to files in another folder before the
  // server starts.
  const test::TempDir state, elsewhere;
  for (const char* name : {"victim", "other"}) {
    std::ofstream(elsewhere.file(name)) << "untouched";
  }
  std::filesystem::create_symlink(elsewhere.file("victim"), state.file("installations.json.tmp"));
  std::filesystem::create_symlink(elsewhere.file("other"), state.file("installations.json"));
  DevServer::Options options;
  options.stateDir = state.path();
  std::string error;
  server_ = DevServer::start(options, error);
  ASSERT_TRUE(server_) << error;
  create(kData);

  for (const char* name : {"victim", "other"}) {
    std::ifstream in(elsewhere.file(name));
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "untouched") << name;
  }
  // symlink_status does not follow links, so this checks that the store path is now a regular file
  // of its own.
  EXPECT_TRUE(
      std::filesystem::is_regular_file(std::filesystem::symlink_status(state.file("installations.json"))));
  EXPECT_EQ(server_->installations().value().size(), 1u);
}

// Faults answer in the order queued, each for its number of requests; then requests are handled again.
TEST_F(BackendEmulatorTest, FaultsAreConsumedInOrder) {
  // The first fault answers two requests because of "times". The second, with no "times" given,
  // answers the single request after them.
  ASSERT_TRUE(server_->addFaults(
      json::array({{{"kind", "status"}, {"status", 503}, {"times", 2}}, {{"kind", "temporary"}}})));
  std::vector<int> statuses;
  std::vector<std::string> bodies;
  for (int i = 0; i < 4; ++i) {
    const auto result = post(createCall(kData));
    ASSERT_TRUE(result);
    statuses.push_back(result->status);
    bodies.push_back(result->body);
  }
  // The temporary fault answers with status 200 and code 1, and only the fourth request reaches
  // the real handler.
  EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200, 200}));
  EXPECT_EQ(json::parse(bodies[2]),
            json::parse(R"({"code":1,"error":"emulated temporary failure","temporary":true})"));
  EXPECT_TRUE(json::parse(bodies[3])["result"]["data"].contains("objectId"));
  EXPECT_EQ(server_->installations().value().size(), 1u) << "a fault's own answer must not store anything";
  std::vector<std::string> faults;
  const json log = server_->requests().value();
  // A request that no fault answered logs an empty fault name.
  for (const json& entry : log)
    faults.push_back(entry["fault"]);
  EXPECT_EQ(faults, (std::vector<std::string>{"status", "status", "temporary", ""}));
  EXPECT_TRUE(server_->pendingFaults().value().empty());
}

// A fault list with one bad object is refused whole.
TEST_F(BackendEmulatorTest, BadFaultListQueuesNothing) {
  std::string error;
  // The first object is valid and the second has an out-of-range status. The whole list is
  // refused, and the error names the field.
  EXPECT_FALSE(
      server_->addFaults(json::array({{{"kind", "html"}}, {{"kind", "status"}, {"status", 42}}}), &error));
  EXPECT_NE(error.find("status"), std::string::npos) << error;
  // A single object is checked as well: an unknown kind or an unknown key is refused.
  EXPECT_FALSE(server_->addFaults({{"kind", "nonsense"}}));
  EXPECT_FALSE(server_->addFaults({{"kind", "html"}, {"colour", "red"}}));
  EXPECT_TRUE(server_->pendingFaults().value().empty());
}

// One fault and the answer it must produce; check inspects the body in whatever way the kind
// needs.
struct FaultAnswer {
  const char* name;
  json fault;
  int status;
  std::string contentType;
  std::function<void(const httplib::Response&)> check;
};

class FaultAnswerTest : public BackendEmulatorTest, public ::testing::WithParamInterface<FaultAnswer> {};

// Each kind of fault answers what a client's reply handling must cope with.
TEST_P(FaultAnswerTest, AnswersAsDescribed) {
  // The fault applies to the next request only, so the answer checked is that fault's.
  ASSERT_TRUE(server_->addFaults(GetParam().fault));
  const auto result = post(createCall(kData));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, GetParam().status);
  EXPECT_EQ(result->get_header_value("Content-Type"), GetParam().contentType);
  GetParam().check(*result);
}

// Captures expected by value, so the check can outlive the row that built it.
std::function<void(const httplib::Response&)> bodyIs(std::string expected) {
  return [expected](const httplib::Response& response) { EXPECT_EQ(response.body, expected); };
}

// Parses without throwing. A discarded or non-object reply fails the expectation instead of
// aborting the test.
void isCreatedReply(const std::string& text) {
  const json reply = json::parse(text, nullptr, false);
  EXPECT_TRUE(reply.is_object() && reply["result"]["data"].contains("objectId")) << text;
}

// Each row queues one fault kind and describes its answer. The latin1 row gives a UTF-8 body and
// expects the two-byte sequence C3 A9 sent as the single byte E9.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultAnswerTest,
    ::testing::Values(
        FaultAnswer{"status401WithBody",
                    {{"kind", "status"}, {"status", 401}, {"body", "no"}},
                    401,
                    "text/plain; charset=utf-8",
                    bodyIs("no")},
        FaultAnswer{"code101",
                    {{"kind", "code101"}},
                    200,
                    "application/json; charset=utf-8",
                    bodyIs(R"({"code":101,"error":"object not found for update"})")},
        FaultAnswer{"htmlPage",
                    {{"kind", "html"}},
                    200,
                    "text/html; charset=utf-8",
                    [](const httplib::Response& r) { EXPECT_NE(r.body.find("<html>"), std::string::npos); }},
        FaultAnswer{"notJson",
                    {{"kind", "notJson"}},
                    200,
                    "application/json; charset=utf-8",
                    [](const httplib::Response& r) {
                      EXPECT_TRUE(json::parse(r.body, nullptr, false).is_discarded());
                    }},
        FaultAnswer{"emptyBody", {{"kind", "empty"}}, 200, "application/json; charset=utf-8", bodyIs("")},
        FaultAnswer{"resultAndError",
                    {{"kind", "resultAndError"}},
                    200,
                    "application/json; charset=utf-8",
                    [](const httplib::Response& r) {
                      const json reply = json::parse(r.body);
                      EXPECT_TRUE(reply.contains("result") && reply.contains("error")) << r.body;
                    }},
        FaultAnswer{"nullResult",
                    {{"kind", "nullResult"}},
                    200,
                    "application/json; charset=utf-8",
                    bodyIs(R"({"result":null})")},
        FaultAnswer{"gzippedReply",
                    {{"kind", "gzip"}},
                    200,
                    "application/json; charset=utf-8",
                    [](const httplib::Response& r) {
                      EXPECT_EQ(r.get_header_value("Content-Encoding"), "gzip");
                      isCreatedReply(gunzip(r.body));
                    }},
        FaultAnswer{"latin1Reply",
                    {{"kind", "charset"}, {"body", "{\"result\":\"Caf\xC3\xA9\"}"}},
                    200,
                    "application/json; charset=iso-8859-1",
                    bodyIs("{\"result\":\"Caf\xE9\"}")},
        FaultAnswer{"utf16Reply",
                    {{"kind", "charset"}, {"charset", "utf-16"}},
                    200,
                    "application/json; charset=utf-16",
                    [](const httplib::Response& r) {
                      // The body starts with the big-endian byte order mark FE FF, then "{" as 00
                      // 7B.
                      ASSERT_GE(r.body.size(), 4u);
                      EXPECT_EQ(r.body.substr(0, 4), std::string("\xFE\xFF\0{", 4));
                      std::string ascii;
                      // In big-endian UTF-16, each ASCII character is a zero byte followed by the
                      // character. Taking every second byte from index 3 therefore recovers the
                      // JSON text.
                      for (size_t i = 3; i < r.body.size(); i += 2)
                        ascii += r.body[i];
                      isCreatedReply(ascii);
                    }},
        FaultAnswer{"shortDelayThenHandled",
                    {{"kind", "delay"}, {"delayMs", 50}},
                    200,
                    "application/json; charset=utf-8",
                    [](const httplib::Response& r) { isCreatedReply(r.body); }},
        FaultAnswer{"customReply",
                    {{"kind", "reply"}, {"status", 202}, {"body", "[1]"}},
                    202,
                    "application/json; charset=utf-8",
                    bodyIs("[1]")}),
    [](const auto& row) { return std::string(row.param.name); });

// Several requests are held at once, and held answers (one of them to a client that gave up) end
// when the server is told to stop instead of keeping it alive.
TEST_F(BackendEmulatorTest, HeldAnswersOverlapAndEndWithTheServer) {
  // Four requests are each held for 600,000 ms, ten minutes, far past any timeout used here.
  ASSERT_TRUE(server_->addFaults({{"kind", "delay"}, {"delayMs", 600000}, {"times", 4}}));
  std::vector<std::thread> clients;
  for (int i = 0; i < 3; ++i)
    clients.emplace_back([this] { post(createCall(kData), 60); });
  EXPECT_FALSE(post(createCall(kData), 1)) << "the held answer came early";

  // Polls the emulator's stats every 20 ms, for up to 30 seconds, until all four held requests
  // count as in flight.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int inFlight = 0;
  while ((inFlight = server_->stats().value_or(json())["inFlight"].get<int>()) < 4 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(inFlight, 4);
  // Stopping must end the held answers rather than waiting ten minutes. Once it does, the client
  // threads get their results and can be joined.
  EXPECT_TRUE(server_->stop()) << "the devserver needed SIGKILL";
  for (std::thread& thread : clients)
    thread.join();
}

// The emulator mounted on a server of the test's own, driven through its methods instead of HTTP.
class InProcessEmulatorTest : public BackendEmulatorTest {
 protected:
  // Generates TLS certificates into the test folder, mounts an emulator on a loopback HTTPS
  // server, and starts that server. No control token is configured, which ControlApiNeedsAToken
  // relies on.
  void SetUp() override {
    std::string error;
    const auto certificates = devserver::TlsCertificates::generate(folder_.file("tls"), error);
    ASSERT_TRUE(certificates) << error;
    ca_ = certificates->caCertificate;
    https_ = std::make_unique<test::LoopbackHttpServer>(std::make_unique<httplib::SSLServer>(
        certificates->serverCertificate.c_str(), certificates->serverKey.c_str()));
    devserver::BackendEmulatorOptions options;
    options.applicationId = DevServer::kDemoApplicationId;
    options.clientKey = DevServer::kDemoClientKey;
    options.storeFile = folder_.file("installations.json");
    options.keptRequests = kKeptRequests;
    emulator_ = std::make_unique<devserver::BackendEmulator>(std::move(options));
    emulator_->mount(https_->server());
    https_->start();
  }
  // The emulator is stopped first, then the HTTPS server that carries it.
  void TearDown() override {
    emulator_->stop();
    https_->stop();
  }
  int port() const override { return https_->port(); }
  std::filesystem::path caFile() const override { return ca_; }

  // Kept small so that KeepsABoundedLog can overflow the log with only six requests.
  static constexpr std::size_t kKeptRequests = 3;

  test::TempDir folder_;
  std::filesystem::path ca_;
  std::unique_ptr<test::LoopbackHttpServer> https_;
  std::unique_ptr<devserver::BackendEmulator> emulator_;
};

// Faults queued by method answer like those queued over HTTP, and the methods see what HTTP would show.
TEST_F(InProcessEmulatorTest, MethodsControlTheEmulator) {
  // The Code101 preset answers the next create without storing it. The request is still logged
  // under the fault's name.
  emulator_->addFault(devserver::EmulatorFault::preset(devserver::EmulatorFault::Kind::Code101));
  const auto refused = post(createCall(kData));
  ASSERT_TRUE(refused);
  EXPECT_EQ(json::parse(refused->body)["code"], 101);
  const std::string id = create(kData)["result"]["data"]["objectId"];

  EXPECT_TRUE(emulator_->installations().contains(id));
  const auto requests = emulator_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].fault, "code101");
  EXPECT_TRUE(requests[1].signatureOk);
  EXPECT_EQ(emulator_->stats().requests, 2u);

  emulator_->addFault(devserver::EmulatorFault::preset(devserver::EmulatorFault::Kind::Html));
  // reset clears the store, the log and the queued faults together, including the HTML fault
  // queued just before.
  emulator_->reset();
  EXPECT_TRUE(emulator_->installations().empty());
  EXPECT_TRUE(emulator_->requests().empty());
  EXPECT_TRUE(emulator_->pendingFaults().empty());
}

// Only the newest requests are kept, and a large body only by its size.
TEST_F(InProcessEmulatorTest, KeepsABoundedLog) {
  // Six creates are sent against a limit of three, so only the last three requests stay: the
  // badges 3 and 4, then the padded one.
  for (int i = 0; i < 5; ++i) {
    json data = kData;
    data["badge"] = i;
    create(data);
  }
  json padded = kData;
  // Padding exactly kKeptBodyBytes long makes the whole body longer than that, so the log keeps
  // only its size.
  padded["padding"] = std::string(devserver::BackendEmulator::kKeptBodyBytes, 'x');
  create(padded);
  const auto requests = emulator_->requests();
  ASSERT_EQ(requests.size(), kKeptRequests);
  EXPECT_EQ(requests[0].body["data"]["badge"], 3);
  EXPECT_EQ(requests[1].body["data"]["badge"], 4);
  EXPECT_TRUE(requests[2].body.is_null());
  EXPECT_GT(requests[2].bodyBytes, devserver::BackendEmulator::kKeptBodyBytes);
  // The bound applies to the log only; the store keeps all six installations.
  EXPECT_EQ(emulator_->installations().size(), 6u);
}

// Without a token the control API is not served over HTTP at all.
TEST_F(InProcessEmulatorTest, ControlApiNeedsAToken) {
  // Without a token the path answers 404, as if the control API did not exist, rather than 401.
  const auto result = client(10)->Get("/_emulator/requests");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
}

}  // namespace
}  // namespace farrowcast
