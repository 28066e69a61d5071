/*
 * Builds a web screen's view from the shared form and sets its title, then hands the view the
 * app's open service and log before the subclass loads its content.
 */
#include "screens/WebScreenController.h"

#include "screens/ScreenServices.h"
#include "ui/WebView.h"
#include "ui_WebScreenController.h"

namespace farrowcast {

WebScreenController::WebScreenController(ScreenServices& services, QString title, QWidget* parent)
    : ScreenController(parent),
      services_(services),
      title_(std::move(title)),
      ui_(std::make_unique<Ui::WebScreenController>()) {}

WebScreenController::~WebScreenController() = default;

WebView* WebScreenController::webView() const {
  // The form's widgets exist only after setupUi runs in loadView, so until then this gives null.
  return isViewLoaded() ? ui_->webView : nullptr;
}

void WebScreenController::loadView() {
  // An explicit name is kept; otherwise "farrowcast::WebViewController" becomes
  // "WebViewController".
  if (objectName().isEmpty()) {  // named after the screen rather than the shared form
    const QString className = QString::fromLatin1(metaObject()->className());
    setObjectName(className.mid(className.lastIndexOf(QLatin1Char(':')) + 1));
  }
  ui_->setupUi(this);
  setWindowTitle(title_);
  ui_->webView->setAccessibleName(title_);
}

void WebScreenController::viewDidLoad() {
  ScreenController::viewDidLoad();
  // The services are set before load, so the view has them for its first request.
  ui_->webView->setServices(&services_.openService, &services_.log);
  load(*ui_->webView);
}

}  // namespace farrowcast
