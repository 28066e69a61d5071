#include "platform/StderrLog.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace farrowcast {

StderrLog::StderrLog(std::string processName) : processName_(std::move(processName)) {}

std::string StderrLog::formatLine(std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 2);
  line.append(prefix).append(" ").append(message);
  if (line.empty() || line.back() != '\n')
    line.push_back('\n');
  return line;
}

void StderrLog::write(std::string_view message) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  char stamp[64];
  const size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(stamp + n, sizeof stamp - n, ".%03ld", static_cast<long>(tv.tv_usec / 1000));
  const std::string prefix = std::string(stamp) + " " + processName_ + "[" + std::to_string(getpid()) + "]";
  const std::string line = formatLine(prefix, message);
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace farrowcast
