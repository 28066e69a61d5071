#include "ui/WebPage.h"

#include "ui/NewWindowPage.h"

namespace farrowcast {

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  return new NewWindowPage(profile(), openService_, this);
}

}  // namespace farrowcast
