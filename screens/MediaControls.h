#pragma once

#include <QObject>
#include <chrono>
#include <optional>

#include "screens/MediaTrack.h"

class QWebEnginePage;
class QWidget;

namespace farrowcast {

class Log;
class MprisPlayerAdaptor;
class PageMediaElement;

// A player on the desktop's media controls: while it lives, the app owns org.mpris.MediaPlayer2.farrowcast
// on the session bus and serves the player's page there (keys, panel widgets, headsets, playerctl). A newer
// player takes the name over; an older one that ends then leaves it alone. Without a session bus it does
// nothing but say so in the log.
class MediaControls final : public QObject {
  Q_OBJECT

 public:
  static constexpr char kServiceName[] = "org.mpris.MediaPlayer2.farrowcast";
  static constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";

  // page, player and log outlive the controls. Made before the page loads, so the first document is heard.
  MediaControls(QWebEnginePage& page, QWidget* player, Log& log, MediaTrack track);
  ~MediaControls() override;

  bool published() const { return published_; }

  // The web engine publishes a player of its own for every page that plays, which would put each episode
  // on the desktop twice. Call before the engine starts (before the first web view is made).
  static void keepEngineOffTheBus();

 private:
  void announce();

  MediaTrack track_;
  PageMediaElement* element_ = nullptr;
  MprisPlayerAdaptor* player_ = nullptr;
  bool published_ = false;
  // What the bus was last told, to tell only changes.
  QString status_;
  std::optional<std::chrono::microseconds> length_;
  bool present_ = false;
  bool seekable_ = false;
};

}  // namespace farrowcast
