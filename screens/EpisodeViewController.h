#pragma once

#include <QString>
#include <optional>

#include "screens/WebScreenController.h"

namespace farrowcast {

// The player: a web view that loads the address it was handed (an episode's audio, or its page) when the
// view loads. Without an address it stays empty.
class EpisodeViewController final : public WebScreenController {
  Q_OBJECT

 public:
  explicit EpisodeViewController(ScreenServices& services, QWidget* parent = nullptr);

  // Copied; read once, when the view loads.
  void setUrl(std::optional<QString> url) { url_ = std::move(url); }
  const std::optional<QString>& url() const { return url_; }

  void receiveHandOver(const SegueHandOver& handOver) override;

 protected:
  void load(WebView& view) override;

 private:
  std::optional<QString> url_;
};

}  // namespace farrowcast
