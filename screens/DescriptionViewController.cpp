#include "screens/DescriptionViewController.h"

#include "screens/DescriptionPage.h"
#include "screens/ScreenServices.h"
#include "ui/WebView.h"
#include "ui_DescriptionViewController.h"

namespace farrowcast {

DescriptionViewController::DescriptionViewController(ScreenServices& services, QWidget* parent)
    : ScreenController(parent), services_(services), ui_(std::make_unique<Ui::DescriptionViewController>()) {}

DescriptionViewController::~DescriptionViewController() = default;

WebView* DescriptionViewController::webView() const {
  return isViewLoaded() ? ui_->webView : nullptr;
}

void DescriptionViewController::loadView() {
  ui_->setupUi(this);
}

void DescriptionViewController::viewDidLoad() {
  ScreenController::viewDidLoad();
  ui_->webView->setServices(&services_.openService, &services_.log);
  const std::string page = DescriptionPage::compose(description_.toStdString());
  ui_->webView->loadHTMLString(QString::fromStdString(page));
}

}  // namespace farrowcast
