// The feed reader building its records, beside a raw expat pass with empty handlers over the same bytes: once
// keeping every record to the end, once taking the settled records as the app and farrowcast-feed do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "bench/feed/FeedGenerator.h"
#include "bench/feed/RawExpat.h"
#include "feed/FeedReader.h"

namespace farrowcast {
namespace {

const std::string& feed() {
  static const std::string document = bench::generateFeed(20000);
  return document;
}

void RawExpat(benchmark::State& state) {
  const std::string& document = feed();
  for (auto _ : state) {
    if (!bench::parseWithEmptyHandlers(document)) {
      state.SkipWithError("the generated feed does not parse");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(RawExpat)->Unit(benchmark::kMillisecond);

// The same pass fed in the slices the reader hands to expat, so that only the handlers' work differs.
void RawExpatSliced(benchmark::State& state) {
  const std::string& document = feed();
  constexpr std::size_t kSlice = 256 * 1024;
  for (auto _ : state) {
    if (!bench::parseWithEmptyHandlers(document, kSlice)) {
      state.SkipWithError("the generated feed does not parse");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(RawExpatSliced)->Unit(benchmark::kMillisecond);

void Reader(benchmark::State& state) {
  const std::string& document = feed();
  for (auto _ : state) {
    FeedReader reader;
    reader.parse(document);
    if (!reader.finish() || reader.feeds().size() != 20000) {
      state.SkipWithError("the reader did not read every item");
    }
    benchmark::DoNotOptimize(reader.feeds().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(Reader)->Unit(benchmark::kMillisecond);

// As the app and farrowcast-feed read: in the slices a transfer hands over, the settled records taken after
// each.
void ReaderTakingSettled(benchmark::State& state) {
  const std::string& document = feed();
  constexpr std::size_t kRun = 256 * 1024;
  for (auto _ : state) {
    FeedReader reader;
    std::size_t records = 0;
    for (std::size_t offset = 0; offset < document.size(); offset += kRun) {
      reader.parse(std::string_view(document).substr(offset, kRun));
      records += reader.takeSettled().size();
    }
    const bool finished = reader.finish();
    records += reader.takeSettled().size();
    if (!finished || records != 20000) {
      state.SkipWithError("the reader did not read every item");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(ReaderTakingSettled)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so that the ratio can be printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        auto& [real, cpu] = times_[run.run_name.function_name];
        real = run.GetAdjustedRealTime();
        cpu = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print() const {
    for (const char* readerName : {"Reader", "ReaderTakingSettled"}) {
      const auto reader = times_.find(readerName);
      for (const char* name : {"RawExpat", "RawExpatSliced"}) {
        const auto raw = times_.find(name);
        if (raw != times_.end() && reader != times_.end() && raw->second.first > 0) {
          std::printf("%s / %s: %.2fx real time, %.2fx CPU time (goal <= 1.15x)\n", readerName, name,
                      reader->second.first / raw->second.first, reader->second.second / raw->second.second);
        }
      }
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace
}  // namespace farrowcast

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("feed: %zu bytes, 20000 items\n", farrowcast::feed().size());
  farrowcast::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print();
  benchmark::Shutdown();
  return 0;
}
