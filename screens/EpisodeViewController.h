#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "screens/WebScreenController.h"

namespace farrowcast {

class MediaControls;

// The player: a web view that loads the address it was handed (an episode's audio, or its page) when the
// view loads. Without an address it stays empty.
class EpisodeViewController final : public WebScreenController {
  Q_OBJECT

 public:
  explicit EpisodeViewController(ScreenServices& services, QWidget* parent = nullptr);
  ~EpisodeViewController() override;

  // Copied; read once, when the view loads.
  void setUrl(std::optional<QString> url) { url_ = std::move(url); }
  const std::optional<QString>& url() const { return url_; }
  // The episode's title makes this screen an episode's player, on the desktop's media controls while it
  // lives. Copied; read once, when the view loads.
  void setEpisodeTitle(std::optional<QString> title) { episodeTitle_ = std::move(title); }

  void receiveHandOver(const SegueHandOver& handOver) override;

 protected:
  void load(WebView& view) override;

 private:
  std::optional<QString> url_;
  std::optional<QString> episodeTitle_;
  std::unique_ptr<MediaControls> mediaControls_;
};

}  // namespace farrowcast
