#pragma once

#include <QUrl>
#include <QWebEnginePage>

class QWebEngineSettings;

namespace farrowcast {

class Log;
class OpenService;
class UserActivation;

// A web view's page. It loads web addresses itself; every other address a page asks for stays in the app
// or leaves it through the open service: a mail address, only in answer to the user's press; anything
// else, never. Windows a page asks for (target="_blank", window.open) open in the desktop's browser, again
// once per press. A page held on a composed page (the description) leaves it only when the user follows a
// web link, and then not itself: linkFollowed asks the view to show the link in a page of its own.
class WebPage final : public QWebEnginePage {
  Q_OBJECT

 public:
  // activation counts the user's presses on the view; it outlives the page.
  WebPage(QWebEngineProfile* profile, UserActivation& activation, QObject* parent);

  // Not owned; null hands nothing to the desktop.
  void setOpenService(OpenService* service) { openService_ = service; }
  // Not owned; null drops the page's console messages.
  void setLog(Log* log) { log_ = log; }

  void holdComposedPage(const QUrl& address) { composedPage_ = address; }

  // What every page of the app starts with: no windows opened by scripts, no local files, and no
  // address handed to the desktop by the web engine itself.
  static void applyRules(QWebEngineSettings* settings);

  // The longest source address a console line carries.
  static constexpr std::size_t kMaxSourceBytes = 200;

 signals:
  void linkFollowed(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;

 private:
  UserActivation& activation_;
  OpenService* openService_ = nullptr;
  Log* log_ = nullptr;
  QUrl composedPage_;
};

}  // namespace farrowcast
