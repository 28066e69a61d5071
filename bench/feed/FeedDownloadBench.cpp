// An unchanged 5 MB feed over loopback, the first launch (nothing kept) beside the second (the copy kept
// from the first is revalidated): time, and bytes on the wire as the server counts them (body and headers).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <string>

#include "bench/feed/FeedGenerator.h"
#include "feed/FeedDownload.h"
#include "feed/FeedReader.h"
#include "tests/support/Compression.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

constexpr const char* kEtag = "\"bench-1\"";

class FeedServer final {
 public:
  FeedServer() : feed_(bench::generateFeed(2000)), gzipped_(test::compress(feed_, test::Compression::Gzip)) {
    server_.server().Get("/feed.xml", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_header("ETag", kEtag);
      if (request.get_header_value("If-None-Match") == kEtag) {
        response.status = 304;
        return;
      }
      if (request.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzipped_, "application/rss+xml");
      } else {
        response.set_content(feed_, "application/rss+xml");
      }
    });
    server_.server().set_logger([this](const httplib::Request&, const httplib::Response& response) {
      std::size_t bytes = response.body.size() + 19;  // the status line and the blank line
      for (const auto& [name, value] : response.headers) {
        bytes += name.size() + value.size() + 4;
      }
      wireBytes_ += bytes;
    });
    server_.start();
  }
  std::string address() const { return server_.url("/feed.xml"); }
  std::size_t feedBytes() const { return feed_.size(); }
  std::uint64_t takeWireBytes() { return wireBytes_.exchange(0); }

 private:
  std::string feed_;
  std::string gzipped_;
  std::atomic<std::uint64_t> wireBytes_ = 0;
  // Last, so that it stops before the counter its logger adds to goes.
  test::LoopbackHttpServer server_;
};

FeedServer& server() {
  static FeedServer instance;
  return instance;
}

void readOnce(benchmark::State& state, const FeedDownloadLimits& limits) {
  FeedReader reader;
  if (const auto error = FeedDownload(limits).read(server().address(), reader)) {
    state.SkipWithError(error->message.c_str());
  } else if (reader.feeds().size() != 2000) {
    state.SkipWithError("not every item was read");
  }
}

void report(benchmark::State& state) {
  state.counters["wire_bytes"] =
      benchmark::Counter(static_cast<double>(server().takeWireBytes()), benchmark::Counter::kAvgIterations);
  state.counters["feed_bytes"] = static_cast<double>(server().feedBytes());
}

// Every launch of a build without the cache: the whole feed, gzipped.
void FirstLaunch(benchmark::State& state) {
  server().takeWireBytes();
  for (auto _ : state) {
    state.PauseTiming();
    test::TempDir cache;
    FeedDownloadLimits limits;
    limits.cacheFolder = cache.path();
    state.ResumeTiming();
    readOnce(state, limits);
  }
  report(state);
}
BENCHMARK(FirstLaunch)->Unit(benchmark::kMillisecond);

// The next launch: a 304 and the kept copy read from disk.
void SecondLaunch(benchmark::State& state) {
  test::TempDir cache;
  FeedDownloadLimits limits;
  limits.cacheFolder = cache.path();
  readOnce(state, limits);
  server().takeWireBytes();
  for (auto _ : state) {
    readOnce(state, limits);
  }
  report(state);
}
BENCHMARK(SecondLaunch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace farrowcast

BENCHMARK_MAIN();
