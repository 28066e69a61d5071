#pragma once

#include <sys/types.h>

#include <string_view>

namespace farrowcast::test {

// Whether the process (0: this one) has a file mapped whose path contains `fragment`, as /proc/PID/maps
// lists them: what libraries it has loaded by now.
bool mapsFileNamed(std::string_view fragment, pid_t pid = 0);

}  // namespace farrowcast::test
