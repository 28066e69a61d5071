#pragma once

#include <chrono>
#include <memory>

namespace farrowcast {

class MainThread;
class NetworkActivityIndicator;

// Counts the requests on the network and drives the indicator from the main thread: shown at once while
// the count is above zero, hidden only when it is still zero a short while after it last dropped to zero,
// so that requests following each other closely do not make it flicker.
class NetworkActivity final {
 public:
  static constexpr std::chrono::milliseconds kInvisibilityDelay{170};

  NetworkActivity(MainThread& mainThread, NetworkActivityIndicator& indicator);
  ~NetworkActivity();
  NetworkActivity(const NetworkActivity&) = delete;
  NetworkActivity& operator=(const NetworkActivity&) = delete;

  void requestStarted();
  void requestFinished();
  int count() const;

 private:
  struct State;
  void changed(int count, unsigned long generation);

  // Shared with the tasks posted to the main thread, which do nothing once this object is gone.
  std::shared_ptr<State> state_;
};

}  // namespace farrowcast
