/*
 * Turns SIGINT and SIGTERM into an event-loop signal through a self-pipe. The handler records the
 * first signal number in an atomic and writes one byte to the pipe. A socket notifier watches the
 * read end, and drain empties it and emits received. Deadline's watcher thread polls the same
 * atomic and ends the process once a signal has been pending past the grace, unless the Deadline
 * is destroyed first.
 */
#include "app/desktop/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace farrowcast {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM};

std::atomic<int> pendingSignal{0};
// The self-pipe: read end, write end. Written from the handler, so only plain ints.
std::array<int, 2> wakePipe{-1, -1};

extern "C" void onTerminationSignal(int signalNumber) {
  // The write may change errno, so it is restored for the interrupted code.
  const int savedErrno = errno;
  int expected = 0;
  // Only the first signal is kept: a later one finds a nonzero value and leaves it.
  pendingSignal.compare_exchange_strong(expected, signalNumber);
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  // Non-blocking, so a full pipe makes the handler's write fail rather than hang, and drain's loop
  // stops when the pipe is empty.
  if (::pipe2(wakePipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot make the signal pipe");
  }
  pendingSignal = 0;
  notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signalNumber : kSignals) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  for (const int signalNumber : kSignals) {
    std::signal(signalNumber, SIG_DFL);
  }
  delete notifier_;
  ::close(wakePipe[0]);
  ::close(wakePipe[1]);
  wakePipe = {-1, -1};
}

int TerminationSignals::pending() {
  return pendingSignal.load();
}

void TerminationSignals::drain() {
  char bytes[16];
  ssize_t count = 0;
  int last = 0;
  while ((count = ::read(wakePipe[0], bytes, sizeof bytes)) > 0) {
    // Only the latest byte matters, since each one is just a signal number.
    last = bytes[count - 1];
  }
  if (last != 0) {
    emit received(last);
  }
}

TerminationSignals::Deadline::Deadline(std::chrono::milliseconds grace) {
  watcher_ = std::thread([this, grace] {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> seen;
    while (!over_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const int signalNumber = pendingSignal.load();
      if (signalNumber == 0) {
        continue;
      }
      // The first poll that sees the signal only stamps the time. The exit comes on a later poll
      // at least grace after it: a 500 ms grace ends after roughly 500 to 520 ms, and SIGTERM (15)
      // gives status 143.
      if (!seen) {
        seen = Clock::now();
      } else if (Clock::now() - *seen >= grace && !over_.load()) {
        ::_exit(128 + signalNumber);
      }
    }
  });
}

TerminationSignals::Deadline::~Deadline() {
  over_ = true;
  watcher_.join();
}

}  // namespace farrowcast
