// Prints the line "window painted" on stdout once a main window (or anything inside it) has first been
// painted, so that whoever started the process knows when its event loop has taken over. Compiled into the
// launch driver, and built as a library that measurements preload into the installed binary unchanged.

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>
#include <cstdio>

namespace {

// Watches every object for the first paint of a main window.
class WindowPaintReporter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && widget && qobject_cast<QMainWindow*>(widget->window())) {
      QCoreApplication::instance()->removeEventFilter(this);
      std::printf("window painted\n");
      std::fflush(stdout);
    }
    return false;
  }
};

void reportWindowPaint() {
  QCoreApplication* application = QCoreApplication::instance();
  auto* reporter = new WindowPaintReporter;
  reporter->setParent(application);
  application->installEventFilter(reporter);
}
Q_COREAPP_STARTUP_FUNCTION(reportWindowPaint)

}  // namespace
