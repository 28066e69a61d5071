/*
 * Maps identifiers to destination factories; registering an identifier again overwrites its entry.
 */
#include "ui/SegueRegistry.h"

#include "ui/ScreenController.h"

namespace farrowcast {

void SegueRegistry::registerSegue(const QString& identifier, Factory factory) {
  factories_[identifier] = std::move(factory);
}

bool SegueRegistry::contains(const QString& identifier) const {
  return factories_.contains(identifier);
}

std::unique_ptr<ScreenController> SegueRegistry::instantiateDestination(const QString& identifier) const {
  const auto found = factories_.find(identifier);
  // An empty factory counts as missing here, although contains() still reports true for it.
  if (found == factories_.end() || !found->second) {
    return nullptr;
  }
  return found->second();
}

}  // namespace farrowcast
