// The episode list with 10,000 episodes: what configuring one row that scrolls into view costs (the
// converted date's log line included), and how many rows a scroll from end to end configures.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>
#include <string>

#include "bench/feed/FeedGenerator.h"
#include "platform/AppInformation.h"
#include "platform/Log.h"
#include "screens/MainTableViewController.h"
#include "screens/ScreenServices.h"
#include "tests/support/LoopbackHttpServer.h"
#include "ui/OpenService.h"
#include "ui/TableView.h"

namespace farrowcast {
namespace {

constexpr int kEpisodes = 10000;

// Keeps the last line, so that every line is still built and handed over.
class LastLineLog final : public Log {
 public:
  void write(std::string_view message) override { last_.assign(message); }

 private:
  std::string last_;
};

class NoDesktop final : public OpenService {
 public:
  bool canOpenUrl(const QUrl&) const override { return false; }
  bool openUrl(const QUrl&) override { return false; }
};

// The list counting the rows it configures.
class CountingList final : public MainTableViewController {
 public:
  using MainTableViewController::MainTableViewController;
  TableViewCell* cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override {
    ++configured;
    return MainTableViewController::cellForRowAtIndexPath(table, indexPath);
  }
  std::int64_t configured = 0;
};

// A loopback show serving the generated feed, and a list that has read it, shown offscreen.
class ShownList {
 public:
  ShownList() {
    feed_ = bench::generateFeed(kEpisodes);
    server_.server().Get("/farrowcast.xml", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(feed_, "application/rss+xml");
    });
    server_.start();
    services_ = std::make_unique<ScreenServices>(ScreenServices{
        log_, desktop_, information_, server_.url("/farrowcast.xml"), "http://127.0.0.1:9/", "", {}, {}, {}});
    list_ = std::make_unique<CountingList>(*services_);
    list_->resize(480, 800);
    list_->show();
    QCoreApplication::processEvents();  // lays the list out at its size
    server_.stop();
  }
  CountingList& list() { return *list_; }
  TableView& table() { return *list_->tableView(); }

 private:
  std::string feed_;
  test::LoopbackHttpServer server_;
  LastLineLog log_;
  NoDesktop desktop_;
  AppInformation information_ = AppInformation::forThisBuild();
  std::unique_ptr<ScreenServices> services_;
  std::unique_ptr<CountingList> list_;
};

ShownList& shownList() {
  static ShownList shown;  // read once for all benchmarks: the read is not what is measured
  return shown;
}

// One row scrolls into view per iteration (one leaves): its cell is taken from the pool and configured.
void BM_ConfigureRowScrollingIntoView(benchmark::State& state) {
  ShownList& shown = shownList();
  TableView& table = shown.table();
  if (table.numberOfRowsInSection(0) != kEpisodes) {
    state.SkipWithError("the feed was not read");
    return;
  }
  const int step = table.rowHeight();
  const int end = table.verticalScrollBar()->maximum();
  table.setContentOffset(QPoint(0, 0));
  const std::int64_t before = shown.list().configured;
  int offset = 0;
  for (auto _ : state) {
    offset += step;
    if (offset > end) {
      state.PauseTiming();
      offset = 0;
      table.setContentOffset(QPoint(0, 0));
      state.ResumeTiming();
    }
    table.setContentOffset(QPoint(0, offset));
  }
  state.counters["rows_configured_per_step"] = benchmark::Counter(
      static_cast<double>(shown.list().configured - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ConfigureRowScrollingIntoView)->Unit(benchmark::kMicrosecond);

// Scrolls from the top to the bottom in uneven steps; counts the rows configured against the rows shown.
void BM_ScrollEndToEnd(benchmark::State& state) {
  ShownList& shown = shownList();
  TableView& table = shown.table();
  const int end = table.verticalScrollBar()->maximum();
  const int visibleRows = table.viewport()->height() / table.rowHeight() + 1;
  std::int64_t configured = 0;
  for (auto _ : state) {
    table.setContentOffset(QPoint(0, 0));
    const std::int64_t before = shown.list().configured;
    for (int offset = 0; offset <= end; offset += 37) {
      table.setContentOffset(QPoint(0, offset));
    }
    table.setContentOffset(QPoint(0, end));
    configured = shown.list().configured - before;
  }
  // Every row once, except the first screenful, which was already shown when the walk began.
  state.counters["rows"] = kEpisodes;
  state.counters["rows_configured"] = static_cast<double>(configured);
  state.counters["rows_first_screen"] = visibleRows;
}
BENCHMARK(BM_ScrollEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace farrowcast
