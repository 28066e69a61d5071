#include "tests/support/MappedFiles.h"

#include <fstream>
#include <string>

namespace farrowcast::test {

bool mapsFileNamed(std::string_view fragment, pid_t pid) {
  std::ifstream maps(pid == 0 ? std::string("/proc/self/maps") : "/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // "start-end perms offset device inode   path": the path is all that can hold a '/'.
    const auto path = line.find('/');
    if (path != std::string::npos &&
        std::string_view(line).substr(path).find(fragment) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace farrowcast::test
