#include "screens/EpisodeViewController.h"

#include "screens/MediaControls.h"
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
  const QUrl address = url_ ? webRequestUrl(url_->toStdString()) : QUrl();
  if (episodeTitle_) {
    mediaControls_ = std::make_unique<MediaControls>(*ui_->webView->page(), this, services_.log,
                                                     MediaTrack{*episodeTitle_, address});
  }
  if (url_) {
    ui_->webView->loadRequest(address);
  }
}

}  // namespace farrowcast
