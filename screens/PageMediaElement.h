#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>
#include <chrono>
#include <optional>

class QWebChannel;
class QWebEnginePage;

namespace farrowcast {

// The first audio or video element of a page, driven and read from the application's own script world:
// the page's scripts neither see nor change what is installed there. The element tells of every change
// through its media events, so the state here is current without asking the page; the position runs on
// from the last event while the element plays.
class PageMediaElement final : public QObject {
  Q_OBJECT

 public:
  enum class Status { Stopped, Playing, Paused };

  // Installs itself in page, which must outlive it; before the page loads, or its first document misses it.
  explicit PageMediaElement(QWebEnginePage& page, QObject* parent = nullptr);
  ~PageMediaElement() override;

  bool present() const { return present_; }
  // Paused at the start or at the end counts as stopped.
  Status status() const;
  std::chrono::microseconds position() const;
  // Known once the element has read its audio's header; none for a stream without end.
  std::optional<std::chrono::microseconds> length() const { return length_; }
  bool seekable() const { return present_ && length_.has_value(); }

  void play();
  void pause();
  void playPause();
  // Pauses and goes back to the start.
  void stop();
  // Moves by offset from where the element is; past the end it does nothing, before the start it starts over.
  void seekBy(std::chrono::microseconds offset);
  void seekTo(std::chrono::microseconds position);

 signals:
  // The status, the length or whether an element is there changed.
  void changed();
  // The element jumped to position (a seek, not playing on).
  void seeked(std::chrono::microseconds position);

 private:
  friend class MediaElementReports;
  void take(const QVariantMap& report);
  void command(const QString& call);
  void playCommand(const QString& call);

  QWebEnginePage& page_;
  QWebChannel* channel_;
  // Whether the page has been let play without a gesture in it.
  bool userPlays_ = false;
  bool present_ = false;
  bool paused_ = true;
  bool ended_ = false;
  bool advancing_ = false;
  double rate_ = 1.0;
  std::chrono::microseconds reported_{0};
  QElapsedTimer sinceReport_;
  std::optional<std::chrono::microseconds> length_;
};

}  // namespace farrowcast
