// Writes the benchmark feed to a file, for measuring whole processes by hand; --short writes the feed of
// short episodes the launch benchmark serves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/feed/FeedGenerator.h"

int main(int argc, char** argv) {
  const bool shortItems = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  if (shortItems) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: feed-bench-write [--short] FILE [ITEMS]\n");
    return 2;
  }
  const int items = argc == 3 ? std::atoi(argv[2]) : 20000;
  const std::string feed =
      shortItems ? farrowcast::bench::generateShortFeed(items) : farrowcast::bench::generateFeed(items);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(feed.data(), 1, feed.size(), file) != feed.size() ||
      std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s: %d items, %zu bytes\n", argv[1], items, feed.size());
  return 0;
}
