#include "screens/WebViewController.h"

#include "screens/ScreenServices.h"
#include "screens/WebRequest.h"
#include "ui/WebView.h"
#include "ui_WebViewController.h"

namespace farrowcast {

WebViewController::WebViewController(ScreenServices& services, QWidget* parent)
    : ScreenController(parent), services_(services), ui_(std::make_unique<Ui::WebViewController>()) {}

WebViewController::~WebViewController() = default;

WebView* WebViewController::webView() const {
  return isViewLoaded() ? ui_->webView : nullptr;
}

void WebViewController::loadView() {
  ui_->setupUi(this);
}

void WebViewController::viewDidLoad() {
  ScreenController::viewDidLoad();
  ui_->webView->setServices(&services_.openService, &services_.log);
  ui_->webView->loadRequest(webRequestUrl(services_.showSiteAddress));
}

}  // namespace farrowcast
