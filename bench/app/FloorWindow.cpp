// The floors the app's launch is measured against, built and run in the same run as the app:
//   launch_floor_window         a bare Qt Widgets window
//   launch_floor_window --gl    the same with the shared GL context the web engine needs made at start
// Each shows a main window of the app's size and runs until it is ended.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QOpenGLContext>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  const bool withGl = argc > 1 && std::strcmp(argv[1], "--gl") == 0;
  if (withGl) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  QApplication application(argc, argv);
  // The application makes the shared context itself when the attribute is set; made here only if not.
  std::unique_ptr<QOpenGLContext> context;
  if (withGl && QOpenGLContext::globalShareContext() == nullptr) {
    context = std::make_unique<QOpenGLContext>();
    if (!context->create()) {
      return 1;
    }
  }
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("Floor")));
  window.resize(420, 760);
  window.show();
  return QApplication::exec();
}
