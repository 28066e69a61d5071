#pragma once

#include <chrono>
#include <functional>

namespace farrowcast {

// Posts work to the main thread, the one that runs the user interface. Safe to call from any thread.
class MainThread {
 public:
  using Task = std::function<void()>;
  virtual ~MainThread() = default;
  virtual void post(Task task) = 0;
  // Runs the task on the main thread once the delay has passed; never blocks the caller.
  virtual void postAfter(std::chrono::milliseconds delay, Task task) = 0;
};

}  // namespace farrowcast
