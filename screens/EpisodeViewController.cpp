/*
 * Plays an episode's audio or shows its page in a web view. A Url hand-over stores the address
 * and, when one is given, the episode title. load runs once: it turns the address into a request
 * URL, registers media controls for the page only when a title is present, and then starts the
 * request.
 */
#include "screens/EpisodeViewController.h"

#include "screens/MediaControls.h"
#include "screens/ScreenServices.h"
#include "screens/WebRequest.h"
#include "ui/WebView.h"

namespace farrowcast {

EpisodeViewController::EpisodeViewController(ScreenServices& services, QWidget* parent)
    : WebScreenController(services, tr("Episode"), parent) {}

EpisodeViewController::~EpisodeViewController() = default;

void EpisodeViewController::load(WebView& view) {
  // Computed once, so the media controls and the request share the same URL; without an address
  // the controls get an empty one.
  const QUrl address = url_ ? webRequestUrl(url_->toStdString()) : QUrl();
  if (episodeTitle_) {
    mediaControls_ = std::make_unique<MediaControls>(*view.page(), this, services().log,
                                                     MediaTrack{*episodeTitle_, address});
  }
  if (url_) {
    view.loadRequest(address);
  }
}

void EpisodeViewController::receiveHandOver(const SegueHandOver& handOver) {
  if (handOver.property == SegueHandOver::Property::Url) {
    setUrl(QString::fromStdString(handOver.value));
    // A title is taken only together with a Url hand-over.
    if (handOver.episodeTitle) {
      setEpisodeTitle(QString::fromStdString(*handOver.episodeTitle));
    }
  }
}

}  // namespace farrowcast
