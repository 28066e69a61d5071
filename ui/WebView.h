#pragma once

#include <QUrl>
#include <QWebEngineView>

namespace farrowcast {

class OpenService;
class WebPage;

// A web view for the app's screens. It loads only web addresses (http, https); anything else loads
// nothing, quietly. Pages the app composes load through a scheme of their own, with scripts off and no
// access to local files. Links that ask for a new window open in the desktop's browser.
class WebView final : public QWebEngineView {
  Q_OBJECT

 public:
  explicit WebView(QWidget* parent = nullptr);
  ~WebView() override;

  // Not owned; without one, links asking for a new window open nothing.
  void setOpenService(OpenService* service);

  // Starts loading url when it is an http or https address; false (and nothing loads) otherwise.
  bool loadRequest(const QUrl& url);
  // Shows html as a document with no base address.
  void loadHTMLString(const QString& html);

  // The address last asked for and accepted; empty when none was.
  QUrl requestedUrl() const { return requested_; }

 private:
  WebPage* page_;
  QUrl requested_;
  QUrl composedPage_;
};

}  // namespace farrowcast
