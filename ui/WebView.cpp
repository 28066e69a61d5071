/*
 * Creates the view's page and keeps it supplied with the open service, the log and the press
 * counter. Web addresses load directly. Composed html is registered with the profile's scheme
 * handler and loaded from the address it returns; the view removes that registration when new html
 * replaces it, when a link is followed away from it, or when the view is destroyed. Following a
 * link from a composed page swaps in a fresh page instead of reusing the scriptless one.
 */
#include "ui/WebView.h"

#include <QChildEvent>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "ui/PageAddress.h"
#include "ui/PageSchemeHandler.h"
#include "ui/UserActivation.h"
#include "ui/WebPage.h"

namespace farrowcast {

WebView::WebView(QWidget* parent) : QWebEngineView(parent), activation_(new UserActivation(this)) {
  setObjectName(QStringLiteral("webView"));
  page_ = makePage();
  setPage(page_);
}

// Unregisters the composed html so the scheme handler does not keep it after the view is gone.
WebView::~WebView() {
  if (!composedPage_.isEmpty()) {
    PageSchemeHandler::forProfile(page_->profile())->removePage(composedPage_);
  }
}

WebPage* WebView::makePage() {
  auto* page = new WebPage(QWebEngineProfile::defaultProfile(), *activation_, this);
  page->setOpenService(openService_);
  page->setLog(log_);
  connect(page, &WebPage::linkFollowed, this, &WebView::followLink, Qt::QueuedConnection);
  return page;
}

// Kept here as well, so pages that followLink creates later get the same services.
void WebView::setServices(OpenService* openService, Log* log) {
  openService_ = openService;
  log_ = log;
  page_->setOpenService(openService);
  page_->setLog(log);
}

bool WebView::loadRequest(const QUrl& url) {
  if (!PageAddress::isWeb(url)) {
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
  // These settings belong to page_ alone, so a page made later by followLink does not inherit
  // scripts being off.
  QWebEngineSettings* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  composedPage_ = handler->addPage(html);
  page_->holdComposedPage(composedPage_);
  requested_ = composedPage_;
  load(composedPage_);
}

void WebView::followLink(const QUrl& url) {
  // The composed page keeps its scripts off for good; the page the user goes on to is a web page like any
  // other, in a page of its own.
  WebPage* composed = page_;
  page_ = makePage();
  composed->setParent(nullptr);
  setPage(page_);
  // Deferred to the event loop rather than deleted at once.
  composed->deleteLater();
  PageSchemeHandler::forProfile(page_->profile())->removePage(composedPage_);
  composedPage_.clear();
  // A link that is not http or https loads nothing, and the view is then left on an empty new
  // page.
  loadRequest(url);
}

bool WebView::event(QEvent* event) {
  // The engine takes input through a child widget that it may replace whenever the page changes.
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
    QMetaObject::invokeMethod(this, &WebView::watchInput, Qt::QueuedConnection);
  }
  return QWebEngineView::event(event);
}

void WebView::watchInput() {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    activation_->watch(child);
  }
}

}  // namespace farrowcast
