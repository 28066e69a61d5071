/*
 * Shows the show's site: load always requests the site address from the services, and a
 * handed-over URL is only stored.
 */
#include "screens/WebViewController.h"

#include "screens/ScreenServices.h"
#include "screens/WebRequest.h"
#include "ui/WebView.h"

namespace farrowcast {

WebViewController::WebViewController(ScreenServices& services, QWidget* parent)
    : WebScreenController(services, tr("Web site"), parent) {}

void WebViewController::load(WebView& view) {
  view.loadRequest(webRequestUrl(services().showSiteAddress));
}

void WebViewController::receiveHandOver(const SegueHandOver& handOver) {
  // Description hand-overs are ignored; a URL replaces any address kept before.
  if (handOver.property == SegueHandOver::Property::Url) {
    setUrl(QString::fromStdString(handOver.value));
  }
}

}  // namespace farrowcast
