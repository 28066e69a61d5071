#pragma once

#include <string>
#include <string_view>

namespace farrowcast::devserver {

// Checks an "Authorization: OAuth ..." header the way the backend does: six pairs, each once
// (oauth_consumer_key, oauth_nonce, oauth_signature, oauth_signature_method, oauth_timestamp,
// oauth_version), HMAC-SHA1 over the method, the base URL and the protocol and query parameters (form
// parameters too when the body is form-encoded), keyed with the client key and "&", and no token.
class OAuthVerifier final {
 public:
  struct Outcome {
    bool ok = false;
    std::string problem;  // why it did not verify; empty when ok
    std::string nonce;
    std::string timestamp;
  };

  OAuthVerifier(std::string consumerKey, std::string clientKey);

  // baseUrl: scheme://host[:port]/path as the client addressed it; query: the raw text after "?" (may be
  // empty); formBody: the body when the request is form-encoded, else empty.
  Outcome verify(std::string_view method, std::string_view baseUrl, std::string_view query,
                 std::string_view formBody, std::string_view authorization) const;

  static std::string percentEncode(std::string_view text);
  static std::string percentDecode(std::string_view text);

 private:
  std::string consumerKey_;
  std::string clientKey_;
};

}  // namespace farrowcast::devserver
