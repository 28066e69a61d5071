#pragma once

namespace farrowcast {

// The desktop's stand-in for the status bar's network activity indicator. Called on the main thread only.
class NetworkActivityIndicator {
 public:
  virtual ~NetworkActivityIndicator() = default;
  virtual void setNetworkActivityIndicatorVisible(bool visible) = 0;
};

}  // namespace farrowcast
