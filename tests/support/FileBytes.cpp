/*
 * Reads a whole file as raw bytes, giving an empty string when it cannot be opened, and overwrites
 * a file with exactly the given bytes.
 */
#include "tests/support/FileBytes.h"

#include <fstream>
#include <iterator>

namespace farrowcast::test {

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  // Truncates first; the temporary stream flushes and closes at the end of the statement.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace farrowcast::test
