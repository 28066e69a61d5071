/*
 * Parses the OAuth header, checks that it holds exactly the six expected pairs with the fixed
 * method, version and consumer key, then rebuilds the signature base string and compares HMAC-SHA1
 * signatures. The base string uses the header pairs without the signature, merged with the query
 * and form pairs. percentEncode and percentDecode serve both the header parsing and the signing.
 * The nonce and timestamp are copied into the Outcome before the later checks, so a caller sees
 * them even when a later step fails.
 */
#include "tools/devserver/OAuthVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <map>
#include <set>
#include <utility>

namespace farrowcast::devserver {
namespace {

constexpr std::string_view kPrefix = "OAuth ";

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Exactly 36 characters with dashes at indices 8, 13, 18 and 23 and upper-case hex digits
// elsewhere; a lower-case "a" fails.
bool isUpperCaseUuid(std::string_view text) {
  if (text.size() != 36)
    return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
      return false;
  }
  return true;
}

bool allDigits(std::string_view text) {
  if (text.empty())
    return false;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

// name=value pieces joined by "&"; pieces that do not split in two are skipped; only values are decoded.
void addPairs(std::string_view text, std::map<std::string, std::string>& into) {
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos || piece.find('=', eq + 1) != std::string_view::npos)
      continue;
    // With the query "a=1&b&c=x=y", only a is kept: b has no "=" and c has two.
    into[std::string(piece.substr(0, eq))] = OAuthVerifier::percentDecode(piece.substr(eq + 1));
  }
}

// A SHA-1 digest is 20 bytes, so the buffer is 4 * ((20 + 2) / 3) = 28 characters plus one for the
// terminator that EVP_EncodeBlock writes; the resize drops that terminator.
std::string hmacSha1Base64(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
  std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
  encoded.resize(static_cast<size_t>(written));
  return encoded;
}

}  // namespace

OAuthVerifier::OAuthVerifier(std::string consumerKey, std::string clientKey)
    : consumerKey_(std::move(consumerKey)), clientKey_(std::move(clientKey)) {}

// Only letters, digits and "-._~" pass through; every other byte becomes "%" and two upper-case
// hex digits, so a space gives "%20" and "+" gives "%2B".
std::string OAuthVerifier::percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

// Only a "%" followed by two hex digits is decoded, so "%41" gives "A" while a trailing "%4" stays
// as it is; "+" is not turned into a space.
std::string OAuthVerifier::percentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

OAuthVerifier::Outcome OAuthVerifier::verify(std::string_view method, std::string_view baseUrl,
                                             std::string_view query, std::string_view formBody,
                                             std::string_view authorization) const {
  Outcome outcome;
  auto fail = [&](std::string problem) {
    outcome.problem = std::move(problem);
    return outcome;
  };
  // The prefix test is case-sensitive and needs exactly one space after "OAuth".
  if (authorization.substr(0, kPrefix.size()) != kPrefix)
    return fail("no OAuth Authorization header");

  std::map<std::string, std::string> pairs;
  std::string_view rest = authorization.substr(kPrefix.size());
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    // Each comma-separated piece is trimmed of spaces and tabs, so "a=\"1\", b=\"2\"" parses the
    // same as the form without spaces.
    const std::string_view piece = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos)
      return fail("a pair without \"=\"");
    const std::string_view quoted = piece.substr(eq + 1);
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
      return fail("a value not in double quotes");
    const std::string name = percentDecode(piece.substr(0, eq));
    // Names and values are percent-decoded before the duplicate test, so two differently encoded
    // spellings of one name count as the same pair.
    if (!pairs.emplace(name, percentDecode(quoted.substr(1, quoted.size() - 2))).second)
      return fail("pair sent twice: " + name);
  }
  static const std::set<std::string> kExpected = {"oauth_consumer_key", "oauth_nonce",
                                                  "oauth_signature",    "oauth_signature_method",
                                                  "oauth_timestamp",    "oauth_version"};
  // Together the two loops require the decoded names to equal the expected set exactly, neither
  // more nor fewer.
  for (const auto& [name, value] : pairs) {
    if (!kExpected.count(name))
      return fail("unexpected pair: " + name);
  }
  for (const std::string& name : kExpected) {
    if (!pairs.count(name))
      return fail("missing pair: " + name);
  }
  outcome.nonce = pairs["oauth_nonce"];
  outcome.timestamp = pairs["oauth_timestamp"];
  if (pairs["oauth_signature_method"] != "HMAC-SHA1")
    return fail("oauth_signature_method is not HMAC-SHA1");
  if (pairs["oauth_version"] != "1.0")
    return fail("oauth_version is not 1.0");
  if (pairs["oauth_consumer_key"] != consumerKey_)
    return fail("unknown consumer key");
  if (!isUpperCaseUuid(outcome.nonce))
    return fail("oauth_nonce is not an upper-case UUID");
  if (!allDigits(outcome.timestamp))
    return fail("oauth_timestamp is not whole seconds");

  // Because this is a map, a query or form parameter with the same name as an earlier one replaces
  // it, and the signature itself is never signed.
  std::map<std::string, std::string> signedParameters;
  for (const auto& [name, value] : pairs) {
    if (name != "oauth_signature")
      signedParameters[name] = value;
  }
  addPairs(query, signedParameters);
  addPairs(formBody, signedParameters);
  // Keys are re-encoded and then sorted by their encoded bytes, which is the order the normalized
  // string is joined in.
  std::map<std::string, std::string> encoded;
  for (const auto& [name, value] : signedParameters)
    encoded[percentEncode(name)] = percentEncode(value);
  std::string normalized;
  for (const auto& [name, value] : encoded) {
    if (!normalized.empty())
      normalized += '&';
    normalized += name + "=" + value;
  }
  // The method is used as given, so its case must match what the client signed.
  const std::string base =
      percentEncode(method) + "&" + percentEncode(baseUrl) + "&" + percentEncode(normalized);
  // There is no token secret, so the key is the encoded client key followed by a bare "&".
  const std::string expected = hmacSha1Base64(percentEncode(clientKey_) + "&", base);
  const std::string& given = pairs["oauth_signature"];
  // The length check comes first because CRYPTO_memcmp compares a fixed count of bytes; the
  // comparison takes the same time whichever byte differs.
  if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
    return fail("signature does not verify");
  outcome.ok = true;
  return outcome;
}

}  // namespace farrowcast::devserver
