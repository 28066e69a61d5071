#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

namespace farrowcast::devserver {

// What a provider checks beyond the signature: the request's timestamp lies within a window around the
// server's clock, and its nonce has not been seen with any request inside that window. Nonces are kept
// only while their timestamp is inside the window (an older one is refused as stale anyway), and at most
// `capacity` of them: when that many are live, new requests are refused until some age out.
class NonceLedger final {
 public:
  static constexpr std::int64_t kWindowSeconds = 5 * 60;
  static constexpr std::size_t kDefaultCapacity = 100000;

  explicit NonceLedger(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // Records the nonce and answers nothing when the request may pass; otherwise why it may not. Not
  // thread-safe: the caller serialises.
  std::optional<std::string> admit(const std::string& nonce, const std::string& timestamp, std::int64_t now);

  std::size_t size() const { return nonces_.size(); }

 private:
  void forgetOlderThan(std::int64_t oldest);

  std::size_t capacity_;
  std::unordered_set<std::string> nonces_;
  std::multimap<std::int64_t, std::string> byTimestamp_;
};

}  // namespace farrowcast::devserver
