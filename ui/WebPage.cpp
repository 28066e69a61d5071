#include "ui/WebPage.h"

#include <QWebEngineSettings>
#include <string>

#include "platform/Log.h"
#include "platform/LogText.h"
#include "ui/NewWindowPage.h"
#include "ui/OpenService.h"
#include "ui/PageAddress.h"
#include "ui/PageSchemeHandler.h"
#include "ui/UserActivation.h"

namespace farrowcast {

namespace {

// Addresses the engine serves from the page itself.
bool isInPage(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
         scheme == QLatin1String("blob");
}

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, UserActivation& activation, QObject* parent)
    : QWebEnginePage(profile, parent), activation_(activation) {
  applyRules(settings());
}

void WebPage::applyRules(QWebEngineSettings* settings) {
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // The engine hands a link of a scheme it does not load to the desktop itself (past the app) when the
  // page accepts the navigation, which acceptNavigationRequest never does: those links come there only
  // from the user's press, and leave through the open service.
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  const bool held = !composedPage_.isEmpty();
  if (PageAddress::isWeb(url)) {
    if (!isMainFrame || !held) {
      return true;
    }
    // A refresh or a redirect never moves a composed page; the user's press on a link does.
    if (type == NavigationTypeLinkClicked && activation_.take()) {
      emit linkFollowed(url);
    }
    return false;
  }
  if (url.scheme() == QString::fromLatin1(PageSchemeHandler::schemeName())) {
    // Only the view's own load: a refresh of the page would load it again and again.
    return held && type == NavigationTypeTyped && url.adjusted(QUrl::RemoveFragment) == composedPage_;
  }
  if (isInPage(url)) {
    return !isMainFrame || !held;
  }
  if (PageAddress::mayLeaveApp(url) && openService_ != nullptr && activation_.take()) {
    openService_->openUrl(url);
  }
  return false;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  if (!activation_.take()) {
    return nullptr;
  }
  return new NewWindowPage(profile(), openService_, this);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int lineNumber,
                                       const QString& sourceID) {
  if (log_ == nullptr) {
    return;
  }
  log_->write("Page console: " + LogText::escaped(message.toStdString()) + " (" +
              LogText::escaped(sourceID.toStdString(), kMaxSourceBytes) + ":" + std::to_string(lineNumber) +
              ")");
}

}  // namespace farrowcast
