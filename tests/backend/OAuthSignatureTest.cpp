/*
 * Tests the OAuth 1.0 HMAC-SHA1 signing helpers: rfc3986Encode, signatureBaseString,
 * hmacSha1Signature and signRequest. The encoding and base-string rules are table-driven through
 * parameterized suites whose instances are named after each row's name field. One known vector
 * fixes the whole signing path, and OpenSSL's own HMAC and Base64 recompute the signature so the
 * form of the key is checked independently. authorizationPairs splits a produced header back into
 * name and value pairs for comparison.
 */
#include "backend/OAuthSignature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "tests/backend/AuthorizationPairs.h"

namespace farrowcast {
namespace {

constexpr const char* kConsumerKey = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
constexpr const char* kClientKey = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
constexpr const char* kNonce = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr long long kTimestamp = 1418054400;

// The five protocol parameters signRequest is expected to add, as a sorted map; the known vector's
// base string is built from them directly.
const std::map<std::string, std::string> kProtocolParameters = {{"oauth_consumer_key", kConsumerKey},
                                                                {"oauth_nonce", kNonce},
                                                                {"oauth_signature_method", "HMAC-SHA1"},
                                                                {"oauth_timestamp", "1418054400"},
                                                                {"oauth_version", "1.0"}};

// One encoding row: a name for the test, the input bytes and the expected output.
struct EncodeCase {
  const char* name;
  std::string text;
  std::string encoded;
};

class Rfc3986EncodeTest : public testing::TestWithParam<EncodeCase> {};

// Only unreserved ASCII passes; every other UTF-8 byte becomes %XX in upper case.
TEST_P(Rfc3986EncodeTest, Encodes) {
  EXPECT_EQ(rfc3986Encode(GetParam().text), GetParam().encoded);
}

// One row holds a NUL byte, so its text is built with an explicit length of 3; the lambda names
// each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Texts, Rfc3986EncodeTest,
    testing::Values(EncodeCase{"UnreservedKept", "AZaz09-._~", "AZaz09-._~"},
                    EncodeCase{"SpaceIsNotPlus", " ", "%20"},
                    EncodeCase{"MultiByteUtf8", "\xC3\xA9", "%C3%A9"}, EncodeCase{"Asterisk", "*", "%2A"},
                    EncodeCase{"Base64Characters", "+/=", "%2B%2F%3D"},
                    EncodeCase{"UrlCharacters", "https://h/?a&", "https%3A%2F%2Fh%2F%3Fa%26"},
                    EncodeCase{"PercentItself", "%41", "%2541"},
                    EncodeCase{"ControlAndHighBytes", std::string("\0\x7f\xff", 3), "%00%7F%FF"},
                    EncodeCase{"Empty", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The header's signature matches a vector computed outside this project.
TEST(OAuthSignatureTest, MatchesKnownVector) {
  // The consumer and client keys go in as a pair; with no form body, only the protocol parameters
  // are signed.
  const std::string header = signRequest("https://api.example.test/2/create", "POST", std::nullopt,
                                         {kConsumerKey, kClientKey}, kNonce, kTimestamp);
  // The base string is the method, the encoded URL and the encoded, sorted parameter string,
  // joined by ampersands, so each = and & inside the parameters shows as %3D and %26.
  EXPECT_EQ(
      signatureBaseString("POST", "https://api.example.test/2/create", std::nullopt, kProtocolParameters),
      "POST&https%3A%2F%2Fapi.example.test%2F2%2Fcreate&oauth_consumer_key%"
      "3Dabcdefghijklmnopqrstuvwxyz0123456789"
      "ABCD%26oauth_nonce%3D6F9619FF-8B86-D011-B42D-00C04FC964FF%26oauth_signature_method%3DHMAC-SHA1%"
      "26oauth_"
      "timestamp%3D1418054400%26oauth_version%3D1.0");
  // Values come back still encoded, so the expected signature carries its padding as %3D.
  const auto pairs = test::authorizationPairs(header);
  EXPECT_NE(
      std::find(pairs.begin(), pairs.end(),
                std::pair<std::string, std::string>("oauth_signature", "jT4M6ZmHEiT1FKOLfrapbfMrGnU%3D")),
      pairs.end())
      << header;
}

// The header holds the five protocol parameters and the signature, each once, and never the secret.
TEST(OAuthSignatureTest, HeaderHoldsExactlySixPairs) {
  // The query x=1 and the body y=2 enter the signature only; they must not add pairs to the
  // header.
  const std::string header = signRequest("https://api.example.test/2/update?x=1", "POST", std::string("y=2"),
                                         {kConsumerKey, kClientKey}, kNonce, kTimestamp);
  const auto pairs = test::authorizationPairs(header);
  std::map<std::string, std::string> byName(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs.size(), 6u) << header;
  EXPECT_EQ(byName, (std::map<std::string, std::string>{{"oauth_consumer_key", kConsumerKey},
                                                        {"oauth_nonce", kNonce},
                                                        {"oauth_signature", byName["oauth_signature"]},
                                                        {"oauth_signature_method", "HMAC-SHA1"},
                                                        {"oauth_timestamp", "1418054400"},
                                                        {"oauth_version", "1.0"}}));
  // A SHA-1 digest is 20 bytes; Base64 makes 28 characters ending in one =, so 27 characters plus
  // the three of %3D give 30.
  EXPECT_EQ(byName["oauth_signature"].size(), 30u);  // 28 Base64 characters, the padding written as %3D
  EXPECT_EQ(byName["oauth_signature"].substr(27), "%3D");
  // The client key is the signing secret and must not appear anywhere in the header.
  EXPECT_EQ(header.find(kClientKey), std::string::npos);
}

// The HMAC key is the encoded client key and one "&"; the digest is written in standard Base64.
TEST(OAuthSignatureTest, KeyIsEncodedSecretAndAmpersand) {
  const std::string base = "POST&https%3A%2F%2Fh%2F2%2Fcreate&a%3D1";
  for (const std::string& secret : {std::string(kClientKey), std::string("s e+c/r=t\xC3\xA9")}) {
    // Nothing follows the ampersand; the key is built here the same way the signer must build it.
    const std::string key = rfc3986Encode(secret) + "&";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(base.data()), base.size(), digest, &length);
    // Base64 of a 20-byte digest needs 28 bytes plus the NUL that EVP_EncodeBlock writes, well
    // under 64.
    unsigned char expected[64];
    EVP_EncodeBlock(expected, digest, static_cast<int>(length));
    EXPECT_EQ(hmacSha1Signature(base, secret), reinterpret_cast<const char*>(expected)) << secret;
  }
  // Worked example: space, +, /, = and the two UTF-8 bytes of é are each escaped.
  EXPECT_EQ(rfc3986Encode("s e+c/r=t\xC3\xA9") + "&", "s%20e%2Bc%2Fr%3Dt%C3%A9&");
}

// One base-string row: the URL, an optional form body, the protocol parameters and the expected
// base string.
struct BaseStringCase {
  const char* name;
  std::string url;
  std::optional<std::string> formBody;
  std::map<std::string, std::string> protocol;
  std::string expected;
};

class SignatureBaseStringTest : public testing::TestWithParam<BaseStringCase> {};

// Base URL, query and form parameters enter the base string by the signing rules.
TEST_P(SignatureBaseStringTest, Builds) {
  const auto& row = GetParam();
  // Every row signs a POST, so only the URL, body and parameters vary.
  EXPECT_EQ(signatureBaseString("POST", row.url, row.formBody, row.protocol), row.expected);
}

// LaterSetsOverride keeps a=query over a=oauth and b=body over b=query, so protocol, query and
// body sets are merged with the later set winning. In ValueDecodedNameNot the name n%20m stays raw
// and is encoded twice, to n%2520m as a parameter and to n%252520m in the base string; the value
// decodes to é x, encodes to %C3%A9%20x, and is encoded again. SortedByEncodedName orders by byte:
// B (0x42) comes before a, and a- (0x2D) before a_ (0x5F). In the last row % (0x25) sorts before .
// (0x2E), which sorts before / (0x2F).
INSTANTIATE_TEST_SUITE_P(
    Requests, SignatureBaseStringTest,
    testing::Values(BaseStringCase{"ExplicitPortKept",
                                   "https://127.0.0.1:8443/2/create",
                                   std::nullopt,
                                   {{"a", "1"}},
                                   "POST&https%3A%2F%2F127.0.0.1%3A8443%2F2%2Fcreate&a%3D1"},
                    BaseStringCase{"SchemeAndHostAsSpelled",
                                   "HTTPS://Api.Example.TEST/2/x",
                                   std::nullopt,
                                   {{"a", "1"}},
                                   "POST&HTTPS%3A%2F%2FApi.Example.TEST%2F2%2Fx&a%3D1"},
                    BaseStringCase{"QueryAndFragmentLeftOutOfBaseUrl",
                                   "https://h/p?b=2#frag",
                                   std::nullopt,
                                   {{"a", "1"}},
                                   "POST&https%3A%2F%2Fh%2Fp&a%3D1%26b%3D2"},
                    BaseStringCase{"LaterSetsOverride",
                                   "https://h/p?a=query&b=query",
                                   std::string("b=body"),
                                   {{"a", "oauth"}},
                                   "POST&https%3A%2F%2Fh%2Fp&a%3Dquery%26b%3Dbody"},
                    BaseStringCase{"PiecesNotSplittingInTwoSkipped",
                                   "https://h/p?x&y=1=2&&z=3",
                                   std::nullopt,
                                   {},
                                   "POST&https%3A%2F%2Fh%2Fp&z%3D3"},
                    BaseStringCase{"ValueDecodedNameNot",
                                   "https://h/p?n%20m=%C3%A9%20x",
                                   std::nullopt,
                                   {},
                                   "POST&https%3A%2F%2Fh%2Fp&n%252520m%3D%25C3%25A9%2520x"},
                    BaseStringCase{"UndecodableValueSkipped",
                                   "https://h/p?a=%ZZ&b=%C3&c=%4&d=ok",
                                   std::nullopt,
                                   {},
                                   "POST&https%3A%2F%2Fh%2Fp&d%3Dok"},
                    BaseStringCase{"SortedByEncodedName",
                                   "https://h/p?b=1&B=2&a_=3&a-=4",
                                   std::nullopt,
                                   {},
                                   "POST&https%3A%2F%2Fh%2Fp&B%3D2%26a-%3D4%26a_%3D3%26b%3D1"},
                    // "a." sorts before "a/" raw, but "a%2F" before "a." encoded.
                    BaseStringCase{"SortedByEncodedNotRawName",
                                   "https://h/p",
                                   std::nullopt,
                                   {{"a.", "1"}, {"a/", "2"}},
                                   "POST&https%3A%2F%2Fh%2Fp&a%252F%3D2%26a.%3D1"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace farrowcast
