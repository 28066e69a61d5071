#include "feed/FeedCache.h"

#include <string_view>

namespace farrowcast {
namespace {

constexpr std::string_view kFileName = "feed";
// First line of the file; a later layout gets a new one, and files of another are ignored.
constexpr std::string_view kMagic = "farrowcast feed cache 1";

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
// when absent), then the body's bytes to the end of the file.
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
  if (!lastModified || *magic != kMagic || *storedAddress != address) {
    return std::nullopt;
  }
  return CachedFeed{std::string(*etag), std::string(*lastModified), std::string(rest)};
}

std::optional<std::string> FeedCache::store(const std::string& address, const CachedFeed& feed) const {
  if (!fitsOnALine(address) || !fitsOnALine(feed.etag) || !fitsOnALine(feed.lastModified)) {
    forget();
    return "a feed address or validator with a line break is not kept";
  }
  std::string content;
  content.reserve(kMagic.size() + address.size() + feed.etag.size() + feed.lastModified.size() +
                  feed.body.size() + 4);
  for (const std::string_view line : {kMagic, std::string_view(address), std::string_view(feed.etag),
                                      std::string_view(feed.lastModified)}) {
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
