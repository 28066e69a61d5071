/*
 * Holds the process-wide idiom in one atomic that starts as Phone; reads and writes use relaxed
 * ordering, so they order no other memory.
 */
#include "ui/DeviceIdiom.h"

#include <atomic>

namespace farrowcast {

namespace {
std::atomic<UserInterfaceIdiom> currentIdiom{UserInterfaceIdiom::Phone};
}  // namespace

UserInterfaceIdiom DeviceIdiom::current() {
  return currentIdiom.load(std::memory_order_relaxed);
}

void DeviceIdiom::setCurrent(UserInterfaceIdiom idiom) {
  currentIdiom.store(idiom, std::memory_order_relaxed);
}

// Matching is exact and case-sensitive: "Phone" or "pad " gives nothing.
std::optional<UserInterfaceIdiom> DeviceIdiom::fromName(const QString& name) {
  if (name == QLatin1String("phone")) {
    return UserInterfaceIdiom::Phone;
  }
  if (name == QLatin1String("pad")) {
    return UserInterfaceIdiom::Pad;
  }
  return std::nullopt;
}

}  // namespace farrowcast
