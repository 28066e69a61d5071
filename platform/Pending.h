#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace farrowcast {

// The outcome of work that finishes later. Continuations run once, on the thread that resolves it, or at
// once on the caller's thread when it is already resolved. Nothing ever waits on one.
template <typename T>
class Pending final {
 public:
  using Continuation = std::function<void(const T&)>;

  void then(Continuation continuation) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->value) {
      state_->continuations.push_back(std::move(continuation));
      return;
    }
    lock.unlock();
    continuation(*state_->value);
  }

  bool isResolved() const {
    std::lock_guard lock(state_->mutex);
    return state_->value.has_value();
  }

  // Already resolved with the value.
  static Pending resolved(T value) {
    Pending pending;
    pending.state_->value.emplace(std::move(value));
    return pending;
  }

 private:
  template <typename>
  friend class Promise;

  struct State {
    std::mutex mutex;
    std::optional<T> value;
    std::vector<Continuation> continuations;
  };

  Pending() : state_(std::make_shared<State>()) {}
  explicit Pending(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

// The producing side of a Pending. Resolving twice is a programming error and the second value is ignored.
template <typename T>
class Promise final {
 public:
  Promise() : state_(std::make_shared<typename Pending<T>::State>()) {}

  Pending<T> pending() const { return Pending<T>(state_); }

  void resolve(T value) const {
    std::vector<typename Pending<T>::Continuation> continuations;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->value)
        return;
      state_->value.emplace(std::move(value));
      continuations.swap(state_->continuations);
    }
    for (auto& continuation : continuations)
      continuation(*state_->value);
  }

 private:
  std::shared_ptr<typename Pending<T>::State> state_;
};

}  // namespace farrowcast
