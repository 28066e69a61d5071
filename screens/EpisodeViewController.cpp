#include "screens/EpisodeViewController.h"

#include "screens/WebRequest.h"
#include "ui/WebView.h"

namespace farrowcast {

EpisodeViewController::EpisodeViewController(ScreenServices& services, QWidget* parent)
    : WebScreenController(services, tr("Episode"), parent) {}

void EpisodeViewController::load(WebView& view) {
  if (url_) {
    view.loadRequest(webRequestUrl(url_->toStdString()));
  }
}

void EpisodeViewController::receiveHandOver(const SegueHandOver& handOver) {
  if (handOver.property == SegueHandOver::Property::Url) {
    setUrl(QString::fromStdString(handOver.value));
  }
}

}  // namespace farrowcast
