// Per-row cost of the list's date conversion: one converter kept for the whole list (as the list screen
// does), against a fresh converter, and so fresh formatters, for every row.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "feed/DateConverter.h"

namespace farrowcast {
namespace {

// pubDate texts as the reader collects them: line break and indentation after the zone.
constexpr std::array<std::string_view, 6> kPubDates = {
    "Tue, 02 Dec 2014 10:00:00 -0500\n    ", "Mon, 29 Dec 2014 10:00:00 -0500\n    ",
    "Fri, 2 May 2014 08:15:00 +0000\n    ",  "Sun, 17 Aug 2025 23:59:59 +0200\n\t\t",
    "Wed, 01 Jan 2020 00:00:00 GMT\n    ",   "Thu, 14 Mar 2024 12:30:00 -0700\n    ",
};

void setEnvironment(bool systemZone) {
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_TIME");
  ::setenv("LANG", "en_US.UTF-8", 1);
  if (systemZone) {
    ::unsetenv("TZ");
  } else {
    ::setenv("TZ", "America/New_York", 1);
  }
}

// state.range(0): 1 = no TZ, so every row also reads the /etc/localtime link.
void BM_ReusedConverter(benchmark::State& state) {
  setEnvironment(state.range(0) == 1);
  DateConverter converter;
  size_t row = 0;
  for (auto _ : state) {
    auto shown = converter.convert(kPubDates[row++ % kPubDates.size()]);
    if (!shown) {
      state.SkipWithError("a date did not convert");
      break;
    }
    benchmark::DoNotOptimize(shown);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReusedConverter)->ArgName("systemZone")->Arg(0)->Arg(1);

void BM_FreshConverterPerRow(benchmark::State& state) {
  setEnvironment(false);
  size_t row = 0;
  for (auto _ : state) {
    DateConverter converter;
    auto shown = converter.convert(kPubDates[row++ % kPubDates.size()]);
    if (!shown) {
      state.SkipWithError("a date did not convert");
      break;
    }
    benchmark::DoNotOptimize(shown);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreshConverterPerRow);

// A list of texts that mostly do not convert: each costs both read patterns.
void BM_ReusedConverterRefusing(benchmark::State& state) {
  setEnvironment(false);
  DateConverter converter;
  for (auto _ : state) {
    auto shown = converter.convert("2014-12-02T10:00:00Z\n    ");
    benchmark::DoNotOptimize(shown);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReusedConverterRefusing);

}  // namespace
}  // namespace farrowcast

BENCHMARK_MAIN();
