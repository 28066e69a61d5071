#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "ui/ScreenController.h"

namespace Ui {
class EpisodeViewController;
}

namespace farrowcast {

class MediaControls;
struct ScreenServices;
class WebView;

// The player: a web view that loads the address it was handed (an episode's audio, or its page) when the
// view loads. Without an address it stays empty.
class EpisodeViewController final : public ScreenController {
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

  WebView* webView() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  ScreenServices& services_;
  std::unique_ptr<Ui::EpisodeViewController> ui_;
  std::optional<QString> url_;
  std::optional<QString> episodeTitle_;
  std::unique_ptr<MediaControls> mediaControls_;
};

}  // namespace farrowcast
