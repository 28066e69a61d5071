// Launches the app's process against feeds served on loopback and waits for the first paint of its window
// (the list is full by then). Both goals are ratios measured in one run:
//   launch_ratio  = launch to first paint with 1,000 items / with an empty feed          (goal <= 1.5)
//   memory_ratio  = (RSS with 10,000 items - RSS with an empty feed) / the records' bytes (goal <= 2)
// Medians of several launches each, alternating the feeds so that drift hits both alike.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <httplib.h>

#include "bench/app/LaunchedProcess.h"
#include "bench/feed/FeedGenerator.h"
#include "tests/support/LoopbackHttpServer.h"

namespace farrowcast::bench {
namespace {

// Serves /N.xml: the generated feed of N items.
class FeedServer final {
 public:
  explicit FeedServer(const std::vector<int>& sizes) {
    for (const int size : sizes) {
      feeds_[size] = generateFeed(size);
    }
    server_.server().Get(R"(/(\d+)\.xml)",
                         [this](const httplib::Request& request, httplib::Response& response) {
                           const auto feed = feeds_.find(std::stoi(request.matches[1]));
                           if (feed == feeds_.end()) {
                             response.status = 404;
                             return;
                           }
                           response.set_content(feed->second, "application/rss+xml");
                         });
    server_.start();
  }
  std::string address(int size) const { return server_.url("/") + std::to_string(size) + ".xml"; }
  const std::string& feed(int size) const { return feeds_.at(size); }

 private:
  std::map<int, std::string> feeds_;
  test::LoopbackHttpServer server_;
};

// One launch with private XDG folders; the process is ended once it has been measured.
LaunchFigures launchOnce(const std::string& feedAddress, const std::filesystem::path& home) {
  std::filesystem::remove_all(home);
  std::vector<std::string> variables = environmentWithout({"XDG_", "FARROWCAST_TEST_", "QT_QPA_PLATFORM="});
  variables.push_back("QT_QPA_PLATFORM=offscreen");
  variables.push_back("FARROWCAST_TEST_FEED=" + feedAddress);
  for (const char* kind : {"DATA", "CONFIG", "CACHE"}) {
    variables.push_back(std::string("XDG_") + kind + "_HOME=" + (home / kind).string());
  }
  return launchToFirstPaint({FARROWCAST_LAUNCH_DRIVER_PATH}, variables);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The bytes of the records themselves: every field's text.
double recordBytes(const std::string& feed) {
  return recordText(feed).bytes;
}

std::filesystem::path scratchHome() {
  return std::filesystem::temp_directory_path() / ("farrowcast-launch-bench-" + std::to_string(::getpid()));
}

void BM_LaunchToFirstPaint_1000ItemsVsEmpty(benchmark::State& state) {
  const FeedServer server({0, 1000});
  const auto home = scratchHome();
  launchOnce(server.address(0), home);  // warms the disk cache and fontconfig's
  std::vector<double> empty, full;
  for (auto _ : state) {
    empty.push_back(launchOnce(server.address(0), home).toFirstPaint.count());
    full.push_back(launchOnce(server.address(1000), home).toFirstPaint.count());
  }
  std::filesystem::remove_all(home);
  state.counters["empty_ms"] = median(empty) * 1000;
  state.counters["items_1000_ms"] = median(full) * 1000;
  state.counters["launch_ratio"] = median(full) / median(empty);
}
BENCHMARK(BM_LaunchToFirstPaint_1000ItemsVsEmpty)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_MemoryAtFirstPaint_10000ItemsVsEmpty(benchmark::State& state) {
  const FeedServer server({0, 10000});
  const auto home = scratchHome();
  std::vector<double> empty, full;
  for (auto _ : state) {
    empty.push_back(static_cast<double>(launchOnce(server.address(0), home).rssKiB) * 1024);
    full.push_back(static_cast<double>(launchOnce(server.address(10000), home).rssKiB) * 1024);
  }
  std::filesystem::remove_all(home);
  const double records = recordBytes(server.feed(10000));
  state.counters["empty_rss_MiB"] = median(empty) / (1 << 20);
  state.counters["items_10000_rss_MiB"] = median(full) / (1 << 20);
  state.counters["records_MiB"] = records / (1 << 20);
  state.counters["memory_ratio"] = (median(full) - median(empty)) / records;
}
BENCHMARK(BM_MemoryAtFirstPaint_10000ItemsVsEmpty)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace farrowcast::bench

BENCHMARK_MAIN();
