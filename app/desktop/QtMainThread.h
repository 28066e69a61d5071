#pragma once

#include <memory>

#include "platform/MainThread.h"

class QObject;

namespace farrowcast {

// The core's main thread on the Qt event loop: tasks are queued invocations on an object that lives on the
// main thread, so they run one at a time between events, in posting order. Delays are QTimer single shots
// started on the main thread itself, since a worker thread has no event loop to run a timer.
//
// Made and destroyed on the main thread, after the application object. Tasks still queued when it is
// destroyed never run.
class QtMainThread final : public MainThread {
 public:
  QtMainThread();
  ~QtMainThread() override;
  QtMainThread(const QtMainThread&) = delete;
  QtMainThread& operator=(const QtMainThread&) = delete;

  void post(Task task) override;
  void postAfter(std::chrono::milliseconds delay, Task task) override;

 private:
  std::unique_ptr<QObject> context_;
};

}  // namespace farrowcast
