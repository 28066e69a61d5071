#pragma once

#include <QString>

namespace farrowcast {

class ScreenController;

// One transition between screens, as the source sees it while preparing it: the destination exists but its
// view has not loaded yet, so values set on it now are there when it loads.
struct StoryboardSegue {
  QString identifier;
  ScreenController* source = nullptr;
  ScreenController* destination = nullptr;
};

}  // namespace farrowcast
