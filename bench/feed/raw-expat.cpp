// The yardstick for farrowcast-feed: reads a file into memory and parses it with empty expat handlers.
#include <cstdio>
#include <string>

#include "bench/feed/RawExpat.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: raw-expat FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string document;
  std::fseek(file, 0, SEEK_END);
  document.resize(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  const bool read = std::fread(document.data(), 1, document.size(), file) == document.size();
  std::fclose(file);
  if (!read) {
    std::perror(argv[1]);
    return 1;
  }
  return farrowcast::bench::parseWithEmptyHandlers(document) ? 0 : 1;
}
