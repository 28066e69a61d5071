/*
 * Prefixes each message with a local timestamp, the process name and its pid, then writes the line
 * to stderr in a single fwrite under a lock.
 */
#include "platform/StderrLog.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/NumberText.h"

namespace farrowcast {

StderrLog::StderrLog(std::string processName) : processName_(std::move(processName)) {}

std::string StderrLog::formatLine(std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 2);
  line.append(prefix).append(" ").append(message);
  // A line feed is added only when the message lacks one: formatLine("P", "hi\n") gives "P hi\n".
  if (line.empty() || line.back() != '\n')
    line.push_back('\n');
  return line;
}

void StderrLog::write(std::string_view message) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  // Microseconds become zero-padded milliseconds, so 5000 gives "005"; the year is padded to four
  // digits.
  const std::string prefix =
      NumberText::integer(local.tm_year + 1900, 4) + "-" + NumberText::integer(local.tm_mon + 1, 2) + "-" +
      NumberText::integer(local.tm_mday, 2) + " " + NumberText::integer(local.tm_hour, 2) + ":" +
      NumberText::integer(local.tm_min, 2) + ":" + NumberText::integer(local.tm_sec, 2) + "." +
      NumberText::integer(tv.tv_usec / 1000, 3) + " " + processName_ + "[" + NumberText::integer(getpid()) +
      "]";
  const std::string line = formatLine(prefix, message);
  // The lock keeps the writes and flushes of threads sharing this object from interleaving.
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace farrowcast
