#pragma once

#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace farrowcast::test {

// The screen the storyboard put at the root of a tab's navigation stack, or nullptr where that tab holds
// no stack or its root is another kind of screen.
template <typename Screen>
Screen* rootScreenOf(TabBarController& tabs, int index) {
  auto* stack = qobject_cast<NavigationController*>(tabs.widget(index));
  return stack != nullptr ? qobject_cast<Screen*>(stack->rootViewController()) : nullptr;
}

}  // namespace farrowcast::test
