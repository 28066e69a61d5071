#include "ui/NewWindowPage.h"

#include "ui/OpenService.h"

namespace farrowcast {

NewWindowPage::NewWindowPage(QWebEngineProfile* profile, OpenService* openService, QObject* parent)
    : QWebEnginePage(profile, parent), openService_(openService) {}

bool NewWindowPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (isMainFrame && !handedOver_) {
    handedOver_ = true;
    if (openService_ != nullptr && url.isValid()) {
      openService_->openUrl(url);
    }
    deleteLater();
  }
  return false;
}

}  // namespace farrowcast
