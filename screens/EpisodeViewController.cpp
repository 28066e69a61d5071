#include "screens/EpisodeViewController.h"

#include "screens/ScreenServices.h"
#include "screens/WebRequest.h"
#include "ui/WebView.h"
#include "ui_EpisodeViewController.h"

namespace farrowcast {

EpisodeViewController::EpisodeViewController(ScreenServices& services, QWidget* parent)
    : ScreenController(parent), services_(services), ui_(std::make_unique<Ui::EpisodeViewController>()) {}

EpisodeViewController::~EpisodeViewController() = default;

WebView* EpisodeViewController::webView() const {
  return isViewLoaded() ? ui_->webView : nullptr;
}

void EpisodeViewController::loadView() {
  ui_->setupUi(this);
}

void EpisodeViewController::viewDidLoad() {
  ScreenController::viewDidLoad();
  ui_->webView->setServices(&services_.openService, &services_.log);
  if (url_) {
    ui_->webView->loadRequest(webRequestUrl(url_->toStdString()));
  }
}

}  // namespace farrowcast
