/*
 * Admits a request only when its timestamp parses and lies within kWindowSeconds of now and its
 * nonce is new. Each nonce sits in a hash set for lookup and in a timestamp-ordered multimap for
 * expiry.
 */
#include "tools/devserver/NonceLedger.h"

#include <charconv>

namespace farrowcast::devserver {

std::optional<std::string> NonceLedger::admit(const std::string& nonce, const std::string& timestamp,
                                              std::int64_t now) {
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), seconds);
  if (timestamp.empty() || error != std::errc() || end != timestamp.data() + timestamp.size())
    return "the timestamp is not a whole number of seconds";
  // Both bounds are inclusive: with now at 1000, timestamps 700 to 1300 pass.
  if (seconds < now - kWindowSeconds || seconds > now + kWindowSeconds)
    return "the timestamp is more than 5 minutes from the server's clock";
  // Expiry runs before the duplicate and capacity checks, so aged-out nonces free room and may be
  // used again.
  forgetOlderThan(now - kWindowSeconds);
  if (nonces_.contains(nonce))
    return "the nonce was used before";
  if (nonces_.size() >= capacity_)
    return "too many requests within 5 minutes";
  nonces_.insert(nonce);
  byTimestamp_.emplace(seconds, nonce);
  return std::nullopt;
}

void NonceLedger::forgetOlderThan(std::int64_t oldest) {
  // lower_bound finds the first entry at or after oldest, so only timestamps strictly older are
  // dropped from both containers.
  const auto end = byTimestamp_.lower_bound(oldest);
  for (auto it = byTimestamp_.begin(); it != end; ++it)
    nonces_.erase(it->second);
  byTimestamp_.erase(byTimestamp_.begin(), end);
}

}  // namespace farrowcast::devserver
