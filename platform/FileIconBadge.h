#pragma once

#include <mutex>

#include "platform/IconBadge.h"
#include "platform/PrivateFolder.h"

namespace farrowcast {

class Log;

// The icon badge kept as decimal text in a private folder, so that it survives restarts. A missing or
// unreadable file counts as 0. Safe to use from several threads.
class FileIconBadge final : public IconBadge {
 public:
  static constexpr const char* kFileName = "icon-badge";

  FileIconBadge(PrivateFolder folder, Log& log);

  std::int64_t badgeNumber() const override;
  void setBadgeNumber(std::int64_t number) override;

 private:
  PrivateFolder folder_;
  Log& log_;
  mutable std::mutex mutex_;
  std::int64_t number_ = 0;
};

}  // namespace farrowcast
