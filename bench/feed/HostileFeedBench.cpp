// The reader on documents built to cost it time or memory: items nested thousands deep, texts resumed again
// and again, and single tokens (attribute, comment, CDATA section, start tag) up to the download's size cap,
// fed in the 16 KiB runs a transfer hands over. Each row should end within 2 s, and its peak memory stay near
// the input's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "feed/FeedReader.h"

namespace farrowcast {
namespace {

constexpr std::size_t kRun = 16 * 1024;
// Just under the download's default cap of 64 MiB.
constexpr std::size_t kGiant = 60u << 20;

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Reads document in runs of kRun bytes; the records it made.
std::size_t readInRuns(const std::string& document) {
  FeedReader reader;
  std::string_view rest = document;
  while (!rest.empty()) {
    const std::string_view run = rest.substr(0, kRun);
    rest.remove_prefix(run.size());
    if (!reader.parse(run)) {
      break;
    }
  }
  reader.finish();
  return reader.feeds().size();
}

void runRow(benchmark::State& state, const std::string& document, std::size_t expectedRecords) {
  for (auto _ : state) {
    if (readInRuns(document) != expectedRecords) {
      state.SkipWithError("unexpected number of records");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
  state.counters["input_MiB"] = static_cast<double>(document.size()) / (1 << 20);
  state.counters["peak_rss_MiB"] = peakMiB();
}

// 20,000 items each opened inside the last and all closed, then 50 KB of title text that reaches every
// one of them.
std::string nestedItems(int depth, const std::string& text) {
  std::string document = "<rss><channel>";
  for (int index = 0; index < depth; ++index) {
    document += "<item>";
  }
  document += "<title>x</title>";
  for (int index = 0; index < depth; ++index) {
    document += "</item>";
  }
  document += text;
  document += "</channel></rss>";
  return document;
}

void NestedItems(benchmark::State& state) {
  static const std::string document = nestedItems(20000, std::string(50000, 't'));
  runRow(state, document, 20000);
}
BENCHMARK(NestedItems)->Unit(benchmark::kMillisecond);

// The same with the text written as internal entities, a few KB on the wire.
void NestedItemsEntityText(benchmark::State& state) {
  static const std::string document = [] {
    std::string entities = "<!DOCTYPE rss [<!ENTITY a \"" + std::string(1000, 'a') +
                           "\">"
                           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
    return entities + nestedItems(2000, "&b;&b;&b;&b;&b;");
  }();
  runRow(state, document, 2000);
}
BENCHMARK(NestedItemsEntityText)->Unit(benchmark::kMillisecond);

// One item whose title and link take turns 300,000 times: each text grows piece by piece, with the other's
// pieces written between.
void ResumedTexts(benchmark::State& state) {
  static const std::string document = [] {
    std::string turns = "<rss><channel><item>";
    for (int turn = 0; turn < 300000; ++turn) {
      turns += "<title>t</title><link>l</link>";
    }
    return turns + "</item></channel></rss>";
  }();
  runRow(state, document, 1);
}
BENCHMARK(ResumedTexts)->Unit(benchmark::kMillisecond);

std::string giantAttribute(std::size_t size) {
  return "<rss><channel><item><enclosure url=\"" + std::string(size, 'u') + "\"/></item></channel></rss>";
}

std::string giantComment(std::size_t size) {
  return "<rss><channel><item><!--" + std::string(size, 'c') + "--></item></channel></rss>";
}

std::string giantCdata(std::size_t size) {
  return "<rss><channel><item><description><![CDATA[" + std::string(size, 'd') +
         "]]></description></item></channel></rss>";
}

// One start tag of distinct short attributes.
std::string giantStartTag(std::size_t size) {
  std::string document = "<rss><channel><item><enclosure";
  char name[32];
  for (std::size_t index = 0; document.size() < size; ++index) {
    std::snprintf(name, sizeof name, " a%zx=\"\"", index);
    document += name;
  }
  return document + "/></item></channel></rss>";
}

// Tokens just within the reader's 4 MiB limit are read (one record); tokens close to the download's cap are
// refused (none). Text in a CDATA section is no single token and is read at any size.
constexpr std::size_t kWithinLimit = (4u << 20) - 1024;

void GiantToken(benchmark::State& state, std::string (*make)(std::size_t), std::size_t size, int records) {
  const std::string document = make(size);
  runRow(state, document, static_cast<std::size_t>(records));
}
BENCHMARK_CAPTURE(GiantToken, attribute_read, giantAttribute, kWithinLimit, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiantToken, attribute_refused, giantAttribute, kGiant, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiantToken, comment_read, giantComment, kWithinLimit, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiantToken, comment_refused, giantComment, kGiant, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiantToken, start_tag_read, giantStartTag, kWithinLimit, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiantToken, start_tag_refused, giantStartTag, kGiant, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GiantToken, cdata_read, giantCdata, kGiant, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace farrowcast

BENCHMARK_MAIN();
