#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace farrowcast {

// Runs at most a fixed number of items at once, taking them in the order they were added, except that an
// item added "after" another waits until that one has finished. An asynchronous item keeps its place until
// it calls its done function, without holding a thread meanwhile.
class WorkQueue final {
 public:
  using ItemId = std::uint64_t;
  using Done = std::function<void()>;
  using Work = std::function<void()>;
  using AsyncWork = std::function<void(Done done)>;

  explicit WorkQueue(std::size_t maxConcurrent);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  ItemId add(Work work, std::optional<ItemId> after = std::nullopt);
  ItemId addAsync(AsyncWork work, std::optional<ItemId> after = std::nullopt);

  // Drops the items that have not started and joins the workers; later additions are ignored and a done
  // function called afterwards does nothing.
  void stop();

 private:
  struct State;
  static void workerLoop(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::vector<std::thread> workers_;
};

}  // namespace farrowcast
