/*
 * A page that receives the first main-frame address of a requested window and passes it on when
 * PageAddress allows it. It refuses every navigation and schedules its own deletion.
 */
#include "ui/NewWindowPage.h"

#include "ui/OpenService.h"
#include "ui/PageAddress.h"
#include "ui/WebPage.h"

namespace farrowcast {

NewWindowPage::NewWindowPage(QWebEngineProfile* profile, OpenService* openService, QObject* parent)
    : QWebEnginePage(profile, parent), openService_(openService) {
  WebPage::applyRules(settings());
}

bool NewWindowPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // handedOver_ ensures that only the first main-frame request is handed on.
  if (isMainFrame && !handedOver_) {
    handedOver_ = true;
    if (openService_ != nullptr && PageAddress::mayLeaveApp(url)) {
      openService_->openUrl(url);
    }
    deleteLater();
  }
  return false;
}

}  // namespace farrowcast
