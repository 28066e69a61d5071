/*
 * Starts a program with a given argument list and environment, and reads its standard output until
 * it reports "window painted". It then samples the process's memory and CPU figures from /proc and
 * kills it. environmentWithout builds such environments by filtering the current one.
 */
#include "bench/app/LaunchedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace farrowcast::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into texts, so texts must outlive them and must not be resized. The trailing
// null ends the list, as exec-style calls require.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

void readStatus(pid_t pid, LaunchFigures& figures) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream words(line);
    std::string key;
    long kib = 0;
    words >> key >> kib;
    if (key == "VmRSS:") {
      figures.rssKiB = kib;
    } else if (key == "RssAnon:") {
      figures.rssAnonKiB = kib;
    } else if (key == "RssFile:") {
      figures.rssFileKiB = kib;
    }
  }
}

// Fields 14 and 15 of /proc/PID/stat, after the command name in parentheses (which may hold spaces).
void readCpu(pid_t pid, LaunchFigures& figures) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The words read from there start at field 3, so the loop skips fields 3 to 13 and the next two
  // reads are the user and system ticks.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  for (int index = 3; index <= 13; ++index) {
    fields >> field;
  }
  long userTicks = 0;
  long systemTicks = 0;
  fields >> userTicks >> systemTicks;
  // Ticks are divided by the clock-tick rate: 150 ticks at 100 per second give 1.5 s.
  figures.cpu = std::chrono::duration<double>(static_cast<double>(userTicks + systemTicks) /
                                              static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

// A mapping's header line: "start-end perms offset dev inode [path]"; the lines after it until the next
// header describe it.
void readMappedFiles(pid_t pid, LaunchFigures& figures) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  std::string file;
  while (std::getline(smaps, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "Rss:") {
      long kib = 0;
      words >> kib;
      if (!file.empty()) {
        figures.mappedFileKiB[file] += kib;
      }
    } else if (first.find('-') != std::string::npos && first.back() != ':') {
      std::string perms, offset, device, inode;
      words >> perms >> offset >> device >> inode;
      std::getline(words >> std::ws, file);
      if (!file.starts_with("/")) {
        file.clear();  // the heap, stacks and anonymous memory count in RssAnon
      }
    }
  }
}

}  // namespace

std::vector<std::string> environmentWithout(const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    bool dropped = false;
    for (const std::string& prefix : prefixes) {
      dropped = dropped || variable.starts_with(prefix);
    }
    if (!dropped) {
      kept.push_back(variable);
    }
  }
  return kept;
}

LaunchFigures launchToFirstPaint(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment, bool withMappedFiles,
                                 std::chrono::seconds patience) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = environment;
  const std::vector<char*> argp = pointersTo(arguments);
  const std::vector<char*> envp = pointersTo(variables);

  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end. O_CLOEXEC keeps the original pipe descriptors
  // out of the child.
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const Clock::time_point started = Clock::now();
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(output[0]);
    throw std::runtime_error("cannot start " + argv.front());
  }

  const Clock::time_point deadline = started + patience;
  std::string seen;
  bool painted = false;
  while (!painted && Clock::now() < deadline) {
    pollfd entry{output[0], POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The timeout is at least 1 ms, so a deadline less than a millisecond away does not spin with
    // zero timeouts. A timeout or error just rechecks the deadline.
    if (::poll(&entry, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) {
      continue;
    }
    char buffer[256];
    const ssize_t count = ::read(output[0], buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    seen.append(buffer, static_cast<std::size_t>(count));
    // The marker is searched for in all output so far, so it is found even when split across two
    // reads.
    painted = seen.find("window painted\n") != std::string::npos;
  }
  LaunchFigures figures;
  figures.toFirstPaint = Clock::now() - started;
  // Figures are read while the child is still alive, since its /proc entries vanish once it is
  // reaped.
  if (painted) {
    readStatus(pid, figures);
    readCpu(pid, figures);
    if (withMappedFiles) {
      readMappedFiles(pid, figures);
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(output[0]);
  // The child is killed and reaped before throwing, so no process or descriptor is left behind.
  if (!painted) {
    throw std::runtime_error(argv.front() + " ended or stayed silent before its window was painted");
  }
  return figures;
}

}  // namespace farrowcast::bench
