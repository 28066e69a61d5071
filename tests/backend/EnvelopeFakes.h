/*
 * Fakes for the clock, UUID, device and language interfaces, each with a value a test can set or
 * script. FakeClock, the UUID generator and FakeLanguages guard their state with an atomic or a
 * mutex, so a test may change it while other threads read it.
 */
#pragma once

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/Clock.h"
#include "platform/DeviceInformation.h"
#include "platform/PreferredLanguages.h"
#include "platform/UuidGenerator.h"

namespace farrowcast::test {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(double now) : now_(now) {}
  double secondsSince1970() const override { return now_.load(); }
  void set(double now) { now_ = now; }

 private:
  std::atomic<double> now_;
};

// Hands out the queued UUIDs first, then numbered ones.
class ScriptedUuidGenerator final : public UuidGenerator {
 public:
  void queue(std::string uuid) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(uuid));
  }
  std::string makeUuid() override {
    std::lock_guard lock(mutex_);
    if (!queued_.empty()) {
      std::string next = std::move(queued_.front());
      queued_.pop_front();
      return next;
    }
    char text[37];
    // With nothing queued, the counter is pre-incremented, so the first call gives a UUID ending
    // 000000000001; its 36 characters and the terminator fill text exactly.
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", ++counter_);
    return text;
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> queued_;
  unsigned counter_ = 0;
};

// Counts how often it is asked, so that one-time computation shows.
class FakeDevice final : public DeviceInformation {
 public:
  // Empty by default, so screenScale() reports no scale until a test sets one.
  std::optional<double> scale;
  // Mutable so the const model() can count; atomic so calls made at the same time are each
  // counted. Only model() counts.
  mutable std::atomic<int> asked{0};

  std::string systemName() const override { return "Linux"; }
  std::string systemVersion() const override { return "6.1.0-18-amd64"; }
  std::string model() const override {
    ++asked;
    return "ThinkPad";
  }
  std::optional<double> screenScale() const override { return scale; }
};

class FakeLanguages final : public PreferredLanguages {
 public:
  explicit FakeLanguages(std::vector<std::string> languages) : languages_(std::move(languages)) {}
  std::vector<std::string> preferredLanguages() const override {
    std::lock_guard lock(mutex_);
    return languages_;
  }
  void set(std::vector<std::string> languages) {
    std::lock_guard lock(mutex_);
    languages_ = std::move(languages);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> languages_;
};

}  // namespace farrowcast::test
