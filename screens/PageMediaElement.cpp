#include "screens/PageMediaElement.h"

#include <QFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <algorithm>
#include <cmath>

namespace farrowcast {

namespace {

constexpr auto kWorld = QWebEngineScript::ApplicationWorld;

// Media events do not bubble, but every one passes the document on its way down to the element, so
// listeners there hear any element the page has or makes later. Each event reports the whole state.
constexpr char kWatcher[] = R"JS(
(function () {
  'use strict';
  var reports = null;
  var element = null;
  function current() {
    if (!element || !element.isConnected) {
      element = document.querySelector('audio, video');
    }
    return element;
  }
  function report(seeked) {
    var m = current();
    if (!reports) {
      return;
    }
    if (!m) {
      reports.report({present: false});
      return;
    }
    reports.report({present: true, paused: m.paused, ended: m.ended, seeking: m.seeking,
                    ready: m.readyState, rate: m.playbackRate, position: m.currentTime,
                    duration: isFinite(m.duration) ? m.duration : -1, seeked: seeked});
  }
  ['loadedmetadata', 'durationchange', 'play', 'playing', 'pause', 'waiting', 'seeking', 'seeked',
   'ratechange', 'ended', 'emptied'].forEach(function (type) {
    document.addEventListener(type, function (event) {
      if (event.target instanceof HTMLMediaElement) {
        element = event.target;
        report(type === 'seeked');
      }
    }, true);
  });
  window.farrowcastMedia = {
    play: function () { var m = current(); if (m) { m.play().catch(function () {}); } },
    pause: function () { var m = current(); if (m) { m.pause(); } },
    playPause: function () { var m = current(); if (m) { if (m.paused) { this.play(); } else { m.pause(); } } },
    stop: function () { var m = current(); if (m) { m.pause(); m.currentTime = 0; } },
    seekBy: function (seconds) {
      var m = current();
      if (!m) { return; }
      var to = Math.max(0, m.currentTime + seconds);
      if (isFinite(m.duration) && to > m.duration) { return; }
      m.currentTime = to;
    },
    seekTo: function (seconds) { var m = current(); if (m) { m.currentTime = seconds; } }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    reports = channel.objects.mediaElement;
    report(false);
  });
})();
)JS";

QString installedScript() {
  QFile channelLibrary(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (channelLibrary.open(QIODevice::ReadOnly)) {
    source = QString::fromUtf8(channelLibrary.readAll());
  }
  return source + QString::fromUtf8(kWatcher);
}

std::chrono::microseconds fromSeconds(double seconds) {
  return std::chrono::microseconds(std::llround(seconds * 1e6));
}

QString seconds(std::chrono::microseconds value) {
  return QString::number(static_cast<double>(value.count()) / 1e6, 'f', 6);
}

}  // namespace

// What the page's script world may call: only the report, nothing of the element's owner.
class MediaElementReports final : public QObject {
  Q_OBJECT

 public:
  explicit MediaElementReports(PageMediaElement& element) : QObject(&element), element_(element) {}

  Q_INVOKABLE void report(const QVariantMap& state) { element_.take(state); }

 private:
  PageMediaElement& element_;
};

PageMediaElement::PageMediaElement(QWebEnginePage& page, QObject* parent)
    : QObject(parent), page_(page), channel_(new QWebChannel(this)) {
  channel_->registerObject(QStringLiteral("mediaElement"), new MediaElementReports(*this));
  page_.setWebChannel(channel_, kWorld);
  QWebEngineScript script;
  script.setName(QStringLiteral("farrowcast-media-element"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(kWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(installedScript());
  page_.scripts().insert(script);
  sinceReport_.start();
}

PageMediaElement::~PageMediaElement() {
  // The page keeps the channel's address; it must not reach the channel after this.
  page_.setWebChannel(nullptr, kWorld);
}

PageMediaElement::Status PageMediaElement::status() const {
  if (!present_) {
    return Status::Stopped;
  }
  if (!paused_) {
    return Status::Playing;
  }
  return ended_ || reported_.count() == 0 ? Status::Stopped : Status::Paused;
}

std::chrono::microseconds PageMediaElement::position() const {
  std::chrono::microseconds at = reported_;
  if (advancing_) {
    at += std::chrono::microseconds(
        std::llround(static_cast<double>(sinceReport_.nsecsElapsed()) / 1e3 * rate_));
  }
  if (length_) {
    at = std::min(at, *length_);
  }
  return at;
}

void PageMediaElement::take(const QVariantMap& report) {
  const Status before = status();
  const std::optional<std::chrono::microseconds> lengthBefore = length_;
  const bool presentBefore = present_;
  present_ = report.value(QStringLiteral("present")).toBool();
  if (!present_) {
    paused_ = true;
    ended_ = false;
    advancing_ = false;
    reported_ = std::chrono::microseconds(0);
    length_.reset();
  } else {
    paused_ = report.value(QStringLiteral("paused")).toBool();
    ended_ = report.value(QStringLiteral("ended")).toBool();
    rate_ = report.value(QStringLiteral("rate")).toDouble();
    // Playing means moving on only once the element has data ahead and is not looking for a new place.
    advancing_ = !paused_ && !ended_ && !report.value(QStringLiteral("seeking")).toBool() &&
                 report.value(QStringLiteral("ready")).toInt() >= 3;
    reported_ = fromSeconds(std::max(0.0, report.value(QStringLiteral("position")).toDouble()));
    const double duration = report.value(QStringLiteral("duration")).toDouble();
    length_ = duration >= 0 ? std::optional(fromSeconds(duration)) : std::nullopt;
  }
  sinceReport_.restart();
  if (status() != before || length_ != lengthBefore || present_ != presentBefore) {
    emit changed();
  }
  if (present_ && report.value(QStringLiteral("seeked")).toBool()) {
    emit seeked(reported_);
  }
}

void PageMediaElement::command(const QString& call) {
  page_.runJavaScript(QStringLiteral("window.farrowcastMedia && farrowcastMedia.") + call, kWorld);
}

void PageMediaElement::playCommand(const QString& call) {
  if (userPlays_) {
    command(call);
    return;
  }
  // Unless told otherwise, the engine lets a page play only after the user's own gesture in it; a media key
  // is the user's gesture too. The engine hands the setting to the page on a zero timer of its own, so the
  // call follows on a later one, behind it.
  userPlays_ = true;
  page_.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  auto* later = new QTimer(this);
  later->setSingleShot(true);
  connect(later, &QTimer::timeout, this, [this, call, later] {
    command(call);
    later->deleteLater();
  });
  later->start(0);
}

void PageMediaElement::play() {
  playCommand(QStringLiteral("play()"));
}

void PageMediaElement::pause() {
  command(QStringLiteral("pause()"));
}

void PageMediaElement::playPause() {
  playCommand(QStringLiteral("playPause()"));
}

void PageMediaElement::stop() {
  command(QStringLiteral("stop()"));
}

void PageMediaElement::seekBy(std::chrono::microseconds offset) {
  command(QStringLiteral("seekBy(%1)").arg(seconds(offset)));
}

void PageMediaElement::seekTo(std::chrono::microseconds position) {
  command(QStringLiteral("seekTo(%1)").arg(seconds(position)));
}

}  // namespace farrowcast

#include "PageMediaElement.moc"
