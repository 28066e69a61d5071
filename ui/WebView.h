#pragma once

#include <QUrl>
#include <QWebEngineView>

namespace farrowcast {

class Log;
class OpenService;
class UserActivation;
class WebPage;

// A web view for the app's screens. It loads only web addresses (http, https); anything else loads
// nothing, quietly. Pages the app composes load through a scheme of their own, with scripts off and no
// access to local files, and stay until the user follows a link; the page reached that way is an ordinary
// web page. Addresses leave the app only through the open service and only in answer to the user's press
// (WebPage).
class WebView final : public QWebEngineView {
  Q_OBJECT

 public:
  explicit WebView(QWidget* parent = nullptr);
  ~WebView() override;

  // Not owned; both outlive the view. Without an open service nothing leaves the app; without a log the
  // pages' console messages are dropped.
  void setServices(OpenService* openService, Log* log);

  // Starts loading url when it is an http or https address; false (and nothing loads) otherwise.
  bool loadRequest(const QUrl& url);
  // Shows html as a document with no base address.
  void loadHTMLString(const QString& html);

  // The address last asked for and accepted; empty when none was.
  QUrl requestedUrl() const { return requested_; }

 protected:
  bool event(QEvent* event) override;

 private:
  WebPage* makePage();
  void watchInput();
  void followLink(const QUrl& url);

  UserActivation* activation_;
  WebPage* page_ = nullptr;
  OpenService* openService_ = nullptr;
  Log* log_ = nullptr;
  QUrl requested_;
  QUrl composedPage_;
};

}  // namespace farrowcast
