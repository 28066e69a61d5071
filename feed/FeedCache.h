#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/PrivateFolder.h"

namespace farrowcast {

// The last complete feed body of one address with the validators its server gave it, so that the next
// download can ask for it only if it changed.
struct CachedFeed {
  std::string etag;
  std::string lastModified;
  std::string body;
};

// Keeps one CachedFeed in a private cache folder, replaced atomically: a reader finds the old copy or the
// new one, never a mix, and a failed write leaves the old one.
class FeedCache final {
 public:
  explicit FeedCache(std::filesystem::path folder);

  // The copy kept for address; nothing when there is none, it belongs to another address, it is damaged
  // (its body is not the length and digest kept with it) or its file or folder is not the user's alone.
  std::optional<CachedFeed> load(const std::string& address) const;
  // Keeps feed for address in place of any earlier copy. Returns the failure's description, or nothing.
  std::optional<std::string> store(const std::string& address, const CachedFeed& feed) const;
  void forget() const;

 private:
  PrivateFolder folder_;
};

}  // namespace farrowcast
