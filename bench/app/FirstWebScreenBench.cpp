// The first web screen: from the user's click on the "Web site" tab to the first paint of the screen, the
// time in which the web screens' library and the web engine load (goal <= 1 s). Cold only: once loaded the
// engine stays, so the case runs once per process. Run it on the display the app uses (QT_QPA_PLATFORM).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTabBar>
#include <QTest>

#include "app/launch/Storyboard.h"
#include "app/launch/WebScreenLibrary.h"
#include "tests/qtsupport/ScreenFixture.h"
#include "ui/MainWindow.h"
#include "ui/NavigationController.h"
#include "ui/ScreenController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

namespace farrowcast::bench {
namespace {

// As the app's launch does: the engine, loaded later, needs the shared contexts from the start.
void shareContexts() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(shareContexts)

// Notes the first paint of the screen at the root of a stack, or of anything in it.
class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(NavigationController& stack) : stack_(stack) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~FirstPaint() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool seen() const { return seen_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      const ScreenController* root = stack_.rootViewController();
      seen_ = seen_ ||
              (root != nullptr && (watched == root || root->isAncestorOf(static_cast<QWidget*>(watched))));
    }
    return false;
  }

 private:
  NavigationController& stack_;
  bool seen_ = false;
};

void BM_FirstWebScreen_ClickToPaint(benchmark::State& state) {
  test::ScreenFixture fixture;
  fixture.serveFeed({});
  WebScreenLibrary library(fixture.log(), {QStringLiteral(FARROWCAST_WEB_LIBRARY_DIR)});
  std::unique_ptr<MainWindow> window =
      Storyboard::instantiateInitialWindow(fixture.services(), [&library] { return library.factory(); });
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) {
    state.SkipWithError("the window did not show");
    return;
  }
  TabBarController& tabs = *window->tabBarController();
  for (auto _ : state) {
    FirstPaint paint(*qobject_cast<NavigationController*>(tabs.widget(1)));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(1).center());
    while (!paint.seen() && clock.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!paint.seen()) {
      state.SkipWithError("the web screen did not paint within 20 s");
      return;
    }
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }
  state.counters["library_loaded"] = library.isLoaded() ? 1 : 0;
}
BENCHMARK(BM_FirstWebScreen_ClickToPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace farrowcast::bench
