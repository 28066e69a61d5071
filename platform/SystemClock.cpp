/*
 * Reads the wall clock as seconds since the Unix epoch, fraction included.
 */
#include "platform/SystemClock.h"

#include <chrono>

namespace farrowcast {

double SystemClock::secondsSince1970() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace farrowcast
