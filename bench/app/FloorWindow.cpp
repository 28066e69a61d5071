// The floors the app's launch is measured against, built and run in the same run as the app:
//   launch_floor_window             a bare Qt Widgets window
//   launch_floor_window --gl        the same with the shared GL context the web engine needs made at start
//   launch_core_floor_window URL    the GL floor that first does the core's own part of the app's launch, as
//                                   the app does before its list shows: the feed at URL downloaded and read
//                                   (libcurl, expat) and the first item's date shown (ICU)
// Each shows a main window of the app's size and runs until it is ended. The core floor is a program of its
// own, so that the other two do not even load the core's libraries.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QOpenGLContext>
#include <cstring>
#include <memory>

#ifdef FARROWCAST_FLOOR_WITH_CORE
#include <optional>
#include <string>

#include "feed/DateConverter.h"
#include "feed/FeedDownload.h"
#include "feed/FeedReader.h"
#endif

namespace {

#ifdef FARROWCAST_FLOOR_WITH_CORE
// What the window says: how many items were read and the first one's date as the list shows it.
QString readFeed(const char* address) {
  farrowcast::FeedReader reader;
  if (farrowcast::FeedDownload().read(address, reader).has_value() || reader.feeds().empty()) {
    return QStringLiteral("no feed");
  }
  const std::optional<std::string> date = farrowcast::DateConverter().convert(reader.feeds().front().pubDate);
  return QStringLiteral("%1 items, %2")
      .arg(reader.feeds().size())
      .arg(QString::fromStdString(date.value_or(std::string())));
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef FARROWCAST_FLOOR_WITH_CORE
  if (argc != 2) {
    return 2;
  }
  const bool withGl = true;
#else
  const bool withGl = argc > 1 && std::strcmp(argv[1], "--gl") == 0;
#endif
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
#ifdef FARROWCAST_FLOOR_WITH_CORE
  const QString text = readFeed(argv[1]);
#else
  const QString text = QStringLiteral("Floor");
#endif
  QMainWindow window;
  window.setCentralWidget(new QLabel(text));
  window.resize(420, 760);
  window.show();
  return QApplication::exec();
}
