#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

// The application's OAuth 1.0 credentials. The secret keys the signature and never travels.
struct OAuthCredentials {
  std::string consumerKey;
  std::string consumerSecret;
};

// Percent-encodes every UTF-8 byte except ASCII letters, digits and "-._~", as %XX in upper case.
std::string rfc3986Encode(std::string_view text);

// The "Authorization" header value of one request ("OAuth " and six name="value" pairs), signed by
// HMAC-SHA1 with no token. The form body, when given, is the request's form-encoded body.
std::string signRequest(std::string_view url, std::string_view method,
                        const std::optional<std::string>& formBody, const OAuthCredentials& credentials,
                        std::string_view nonce, long long timestamp);

// The parts of the signature, for whoever checks one: the base string over the given protocol parameters
// (oauth_signature excluded) plus the URL's query and the form body, and its Base64 HMAC-SHA1 under the
// consumer secret.
std::string signatureBaseString(std::string_view method, std::string_view url,
                                const std::optional<std::string>& formBody,
                                const std::map<std::string, std::string>& protocolParameters);
std::string hmacSha1Signature(std::string_view baseString, std::string_view consumerSecret);

}  // namespace farrowcast
