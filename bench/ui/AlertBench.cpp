// An alert from its construction until it is on screen and painted, for texts from a line to a million
// characters (one word, and words): the time must not grow with the text past what is shown. Goal: under
// 100 ms for the largest.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "ui/AlertView.h"

namespace farrowcast {
namespace {

QString text(std::int64_t length, bool words) {
  return words ? QStringLiteral("episode ").repeated(length / 8) : QString(length, QLatin1Char('x'));
}

void BM_ShowAlert(benchmark::State& state) {
  const QString message = text(state.range(0), state.range(1) != 0);
  QWidget window;
  window.resize(400, 300);
  window.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    auto* alert = new AlertView(QStringLiteral("Farrowcast"), message, QStringLiteral("OK"), &window);
    alert->show();
    alert->repaint();
    QCoreApplication::processEvents();
    state.PauseTiming();
    delete alert;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowAlert)
    ->ArgsProduct({{40, 10000, 1000000}, {0, 1}})
    ->ArgNames({"characters", "words"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace farrowcast
