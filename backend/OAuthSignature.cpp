/*
 * Builds OAuth 1.0 HMAC-SHA1 Authorization headers with no token. signRequest gathers the five
 * protocol parameters. signatureBaseString merges them with the URL's query and an optional form
 * body, percent-encodes and sorts them, and joins them to the method and base URL.
 * hmacSha1Signature keys HMAC-SHA1 with the encoded consumer secret and Base64-encodes the digest.
 * Query and form values are decoded first, so each is encoded exactly once in the base string.
 */
#include "backend/OAuthSignature.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/NumberText.h"
#include "platform/Utf8.h"

namespace farrowcast {
namespace {

// Only these bytes pass through rfc3986Encode unescaped; every byte of 0x80 and up is escaped.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// -1 marks a character that is not a hex digit, which percentDecodeUtf8 treats as a malformed
// escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Nothing when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> percentDecodeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two characters after '%', so "%4" at the end of the text, or a lone trailing
    // '%', fails the whole decode.
    if (i + 2 >= text.size())
      return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    // "%C3%A9" gives the bytes 0xC3 0xA9, which pass the UTF-8 check below; "%FF" alone gives a
    // byte that fails it.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // The check covers the whole result, so raw non-UTF-8 bytes outside escapes also fail.
  if (!isValidUtf8(out))
    return std::nullopt;
  return out;
}

// "a=1&b=2" into the parameter map, later names overriding earlier ones.
void addFormParameters(std::string_view text, std::map<std::string, std::string>& parameters) {
  while (!text.empty()) {
    const auto amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    const auto equals = piece.find('=');
    // Pieces with no '=' or with more than one are skipped entirely, as are the empty pieces that
    // "&&" leaves.
    if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos)
      continue;
    // A value that does not decode is left out rather than signed in a form the other side cannot share.
    if (auto value = percentDecodeUtf8(piece.substr(equals + 1)))
      parameters[std::string(piece.substr(0, equals))] = std::move(*value);
  }
}

struct UrlParts {
  std::string_view scheme;
  std::string_view host;
  std::string_view port;
  std::string_view path;
  std::string_view query;
};

UrlParts splitUrl(std::string_view url) {
  UrlParts parts;
  url = url.substr(0, url.find('#'));
  const auto schemeEnd = url.find("://");
  if (schemeEnd != std::string_view::npos) {
    parts.scheme = url.substr(0, schemeEnd);
    url.remove_prefix(schemeEnd + 3);
  }
  const auto authorityEnd = url.find_first_of("/?");
  std::string_view authority = url.substr(0, authorityEnd);
  url = authorityEnd == std::string_view::npos ? std::string_view() : url.substr(authorityEnd);
  // User information before the last '@' is dropped, so it is never signed.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  const auto colon = authority.rfind(':');
  const auto bracket = authority.rfind(']');
  // A colon before the last ']' belongs to an IPv6 literal, so "[::1]" stays whole with no port.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    parts.host = authority.substr(0, colon);
    parts.port = authority.substr(colon + 1);
  } else {
    parts.host = authority;
  }
  const auto question = url.find('?');
  parts.path = url.substr(0, question);
  if (question != std::string_view::npos)
    parts.query = url.substr(question + 1);
  return parts;
}

std::map<std::string, std::string> protocolParameters(const OAuthCredentials& credentials,
                                                      std::string_view nonce, long long timestamp) {
  return {{"oauth_consumer_key", credentials.consumerKey},
          {"oauth_nonce", std::string(nonce)},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", NumberText::integer(timestamp)},
          {"oauth_version", "1.0"}};
}

}  // namespace

std::string rfc3986Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Sized for the worst case of three characters per byte, then trimmed to what was written.
  std::string out(text.size() * 3, '\0');
  char* next = out.data();
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      *next++ = c;
    } else {
      next[0] = '%';
      // Upper nibble first, then lower: a space (0x20) becomes "%20" and 0xE9 becomes "%E9".
      next[1] = kHex[byte >> 4];
      next[2] = kHex[byte & 0x0F];
      next += 3;
    }
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

std::string signatureBaseString(std::string_view method, std::string_view url,
                                const std::optional<std::string>& formBody,
                                const std::map<std::string, std::string>& protocolParameters) {
  const UrlParts parts = splitUrl(url);
  std::map<std::string, std::string> parameters = protocolParameters;
  // The query is merged before the form body, and both after the protocol parameters, so a later
  // name replaces the earlier value.
  addFormParameters(parts.query, parameters);
  if (formBody)
    addFormParameters(*formBody, parameters);

  // Sorted by encoded name; distinct names stay distinct once encoded.
  std::map<std::string, std::string> encoded;
  for (const auto& [name, value] : parameters)
    encoded.emplace(rfc3986Encode(name), rfc3986Encode(value));
  std::string normalized;
  for (const auto& [name, value] : encoded) {
    if (!normalized.empty())
      normalized.push_back('&');
    normalized.append(name).append("=").append(value);
  }

  // The base URL keeps scheme, host, port and path as written and drops user information, query
  // and fragment.
  std::string baseUrl(parts.scheme);
  baseUrl.append("://").append(parts.host);
  if (!parts.port.empty())
    baseUrl.append(":").append(parts.port);
  baseUrl.append(parts.path);

  // Each of the three parts is encoded again, so the '&' and '=' inside the normalized parameters
  // appear as %26 and %3D.
  return rfc3986Encode(method) + "&" + rfc3986Encode(baseUrl) + "&" + rfc3986Encode(normalized);
}

std::string hmacSha1Signature(std::string_view baseString, std::string_view consumerSecret) {
  // The key is the encoded consumer secret and an empty token secret, joined by '&'.
  const std::string key = rfc3986Encode(consumerSecret) + "&";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(baseString.data()), baseString.size(), digest, &digestLength);
  // For SHA-1's 20-byte digest this reserves 4 * 7 + 1 = 29 bytes. EVP_EncodeBlock writes 28
  // Base64 characters and a terminating NUL, and the resize keeps the 28.
  std::string base64(4 * ((digestLength + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                      static_cast<int>(digestLength));
  base64.resize(static_cast<std::size_t>(written));
  return base64;
}

std::string signRequest(std::string_view url, std::string_view method,
                        const std::optional<std::string>& formBody, const OAuthCredentials& credentials,
                        std::string_view nonce, long long timestamp) {
  // The same map feeds both the base string and the header, so the values signed are the values
  // sent.
  const auto parameters = protocolParameters(credentials, nonce, timestamp);
  const std::string signature =
      hmacSha1Signature(signatureBaseString(method, url, formBody, parameters), credentials.consumerSecret);

  std::string header = "OAuth ";
  auto addPair = [&header](std::string_view name, std::string_view value) {
    // "OAuth " is six characters, so a longer header already holds a pair and needs the separator.
    if (header.size() > 6)
      header.append(", ");
    header.append(rfc3986Encode(name)).append("=\"").append(rfc3986Encode(value)).append("\"");
  };
  // Pairs follow the map's name order and the signature comes last. It is encoded like the others,
  // so its '+', '/' and '=' are escaped.
  for (const auto& [name, value] : parameters)
    addPair(name, value);
  addPair("oauth_signature", signature);
  return header;
}

}  // namespace farrowcast
