#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class QSocketNotifier;

namespace farrowcast {

// SIGINT and SIGTERM for the life of this object (one per process). The handler only notes the signal and
// writes a byte to a pipe; a socket notifier turns that into received() on the event loop, so the app can
// quit cleanly. Before the event loop runs a quit() would be lost: the launch asks pending() instead.
class TerminationSignals final : public QObject {
  Q_OBJECT

 public:
  TerminationSignals();
  // Puts the default actions back.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The first signal received, or 0.
  static int pending();

  // While one is alive, a signal that nobody has acted on within the grace time ends the process at once
  // with status 128 + signal: a blocking step (the first feed read waiting on a silent server) must not
  // keep the user waiting for its time-out.
  class Deadline final {
   public:
    explicit Deadline(std::chrono::milliseconds grace);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

   private:
    std::atomic<bool> over_{false};
    std::thread watcher_;
  };

 signals:
  void received(int signalNumber);

 private:
  void drain();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace farrowcast
