#include "feed/FeedCache.h"

#include <openssl/evp.h>

#include <charconv>
#include <string_view>

namespace farrowcast {
namespace {

constexpr std::string_view kFileName = "feed";
// First line of the file; a later layout gets a new one, and files of another are ignored (a copy kept
// without its length and digest is simply fetched again).
constexpr std::string_view kMagic = "farrowcast feed cache 2";

// The body's SHA-256 in lower-case hexadecimal: a copy cut short or changed since it was kept is told from
// the one its validators name. Empty when the digest cannot be computed.
std::string digestOf(std::string_view body) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(body.data(), body.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0f];
  }
  return text;
}

bool isLength(std::string_view text, std::size_t expected) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value == expected;
}

// Header lines hold no line break; a value that does is not kept.
bool fitsOnALine(std::string_view value) {
  return value.find_first_of("\r\n") == std::string_view::npos;
}

// Takes the text up to the next line feed off rest; nothing when there is none.
std::optional<std::string_view> takeLine(std::string_view& rest) {
  const auto end = rest.find('\n');
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

}  // namespace

FeedCache::FeedCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Layout: the magic line, the address, the ETag, the Last-Modified value (each on a line of its own, empty
// when absent), the body's length in bytes and its digest (a line each), then the body's bytes to the end of
// the file.
std::optional<CachedFeed> FeedCache::load(const std::string& address) const {
  // Any failure to read the kept copy only costs a full download.
  const StoreResult<std::string> content = folder_.readFile(kFileName);
  const std::string* text = std::get_if<std::string>(&content);
  if (text == nullptr) {
    return std::nullopt;
  }
  std::string_view rest = *text;
  const auto magic = takeLine(rest);
  const auto storedAddress = takeLine(rest);
  const auto etag = takeLine(rest);
  const auto lastModified = takeLine(rest);
  const auto length = takeLine(rest);
  const auto digest = takeLine(rest);
  if (!digest || *magic != kMagic || *storedAddress != address || !isLength(*length, rest.size()) ||
      digest->empty() || *digest != digestOf(rest)) {
    return std::nullopt;
  }
  return CachedFeed{std::string(*etag), std::string(*lastModified), std::string(rest)};
}

std::optional<std::string> FeedCache::store(const std::string& address, const CachedFeed& feed) const {
  if (!fitsOnALine(address) || !fitsOnALine(feed.etag) || !fitsOnALine(feed.lastModified)) {
    forget();
    return "a feed address or validator with a line break is not kept";
  }
  const std::string digest = digestOf(feed.body);
  if (digest.empty()) {
    forget();
    return "the feed's digest could not be computed";
  }
  const std::string length = std::to_string(feed.body.size());
  std::string content;
  content.reserve(kMagic.size() + address.size() + feed.etag.size() + feed.lastModified.size() +
                  length.size() + digest.size() + feed.body.size() + 6);
  for (const std::string_view line :
       {kMagic, std::string_view(address), std::string_view(feed.etag), std::string_view(feed.lastModified),
        std::string_view(length), std::string_view(digest)}) {
    content += line;
    content += '\n';
  }
  content += feed.body;
  if (const std::optional<StoreError> error = folder_.replaceFile(kFileName, content)) {
    return error->reason;
  }
  return std::nullopt;
}

void FeedCache::forget() const {
  folder_.removeFile(kFileName);
}

}  // namespace farrowcast
