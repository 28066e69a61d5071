/*
 * Checks OAuthVerifier against a fixed header whose signature was computed outside this project,
 * for a POST with empty body arguments. header() assembles that header and lets a row swap the
 * consumer key, nonce or signature, or append text after the last pair. Each Row gives a URL, a
 * header and a fragment expected in the problem message, where an empty fragment means the header
 * should verify. The rows show that the signature covers the port and the path, that pair order
 * and spacing do not matter, and that malformed headers are named by what is wrong.
 */
#include "tools/devserver/OAuthVerifier.h"

#include <gtest/gtest.h>

#include <string>

namespace farrowcast {
namespace {

using devserver::OAuthVerifier;

// A signature computed apart from this project.
constexpr const char* kConsumerKey = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
// Handed to the verifier beside the consumer key.
constexpr const char* kClientKey = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
constexpr const char* kUrl = "https://api.example.test/2/create";
constexpr const char* kNonce = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr const char* kSignature = "jT4M6ZmHEiT1FKOLfrapbfMrGnU%3D";

// The timestamp stays fixed so that the known signature matches, and extra is appended after the
// sixth pair, which adds a seventh pair or repeats one.
std::string header(const std::string& consumerKey = kConsumerKey, const std::string& nonce = kNonce,
                   const std::string& signature = kSignature, const std::string& extra = "") {
  return "OAuth oauth_nonce=\"" + nonce +
         "\", oauth_timestamp=\"1418054400\", oauth_signature_method=\"HMAC-SHA1\", oauth_version=\"1.0\", "
         "oauth_consumer_key=\"" +
         consumerKey + "\", oauth_signature=\"" + signature + "\"" + extra;
}

struct Row {
  const char* name;
  std::string url;
  std::string authorization;
  std::string problem;  // empty: verifies
};

class OAuthVerifierTest : public ::testing::TestWithParam<Row> {};

// Accepts exactly the independently computed signature and names what is wrong with anything else.
TEST_P(OAuthVerifierTest, ChecksTheHeader) {
  const Row& row = GetParam();
  const OAuthVerifier verifier(kConsumerKey, kClientKey);
  // Verifies as a POST to the row's URL, with both of the middle arguments empty.
  const auto outcome = verifier.verify("POST", row.url, "", "", row.authorization);
  EXPECT_EQ(outcome.ok, row.problem.empty()) << outcome.problem;
  if (!row.problem.empty()) {
    // The match is on a substring, so the message may carry more detail than the fragment.
    EXPECT_NE(outcome.problem.find(row.problem), std::string::npos) << outcome.problem;
  }
}

// tamperedSignature and unknownConsumerKey each differ from the fixed values in one character.
// lowerCaseNonce is kNonce in lower case, and missingPair leaves out oauth_signature_method.
INSTANTIATE_TEST_SUITE_P(
    Headers, OAuthVerifierTest,
    ::testing::Values(
        Row{"knownVector", kUrl, header(), ""},
        Row{"pairsInAnotherOrder", kUrl,
            "OAuth oauth_signature=\"" + std::string(kSignature) +
                "\",oauth_version=\"1.0\",  oauth_consumer_key=\"" + kConsumerKey +
                "\", oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"1418054400\", oauth_nonce=\"" +
                kNonce + "\"",
            ""},
        Row{"signedForAnotherPort", "https://api.example.test:8443/2/create", header(), "does not verify"},
        Row{"signedForAnotherOperation", "https://api.example.test/2/update", header(), "does not verify"},
        Row{"tamperedSignature", kUrl, header(kConsumerKey, kNonce, "jT4M6ZmHEiT1FKOLfrapbfMrGnV%3D"),
            "does not verify"},
        Row{"unknownConsumerKey", kUrl, header("zbcdefghijklmnopqrstuvwxyz0123456789ABCD"),
            "unknown consumer key"},
        Row{"lowerCaseNonce", kUrl, header(kConsumerKey, "6f9619ff-8b86-d011-b42d-00c04fc964ff"),
            "upper-case UUID"},
        Row{"extraTokenPair", kUrl, header(kConsumerKey, kNonce, kSignature, ", oauth_token=\"\""),
            "unexpected pair"},
        Row{"pairSentTwice", kUrl, header(kConsumerKey, kNonce, kSignature, ", oauth_version=\"1.0\""),
            "sent twice"},
        Row{"missingPair", kUrl,
            "OAuth oauth_nonce=\"" + std::string(kNonce) +
                "\", oauth_timestamp=\"1418054400\", oauth_version=\"1.0\", oauth_consumer_key=\"" +
                kConsumerKey + "\", oauth_signature=\"" + kSignature + "\"",
            "missing pair"},
        Row{"unquotedValue", kUrl, "OAuth oauth_nonce=" + std::string(kNonce), "double quotes"},
        Row{"otherScheme", kUrl, "Basic dXNlcjpwYXNz", "no OAuth"}, Row{"noHeader", kUrl, "", "no OAuth"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast
