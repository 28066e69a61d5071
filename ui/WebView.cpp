#include "ui/WebView.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "ui/PageSchemeHandler.h"
#include "ui/WebPage.h"

namespace farrowcast {

WebView::WebView(QWidget* parent)
    : QWebEngineView(parent), page_(new WebPage(QWebEngineProfile::defaultProfile(), this)) {
  setObjectName(QStringLiteral("webView"));
  setPage(page_);
  page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
}

WebView::~WebView() {
  if (!composedPage_.isEmpty()) {
    PageSchemeHandler::forProfile(page_->profile())->removePage(composedPage_);
  }
}

void WebView::setOpenService(OpenService* service) {
  page_->setOpenService(service);
}

bool WebView::loadRequest(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty()) {
    return false;
  }
  requested_ = url;
  load(url);
  return true;
}

void WebView::loadHTMLString(const QString& html) {
  PageSchemeHandler* handler = PageSchemeHandler::forProfile(page_->profile());
  if (!composedPage_.isEmpty()) {
    handler->removePage(composedPage_);
  }
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  composedPage_ = handler->addPage(html);
  requested_ = composedPage_;
  load(composedPage_);
}

}  // namespace farrowcast
