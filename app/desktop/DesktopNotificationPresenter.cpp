#include "app/desktop/DesktopNotificationPresenter.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QSoundEffect>

#include "ui/AlertView.h"

namespace farrowcast {

DesktopNotificationPresenter::DesktopNotificationPresenter(std::filesystem::path soundsFolder,
                                                           QObject* parent)
    : QObject(parent), soundsFolder_(std::move(soundsFolder)) {}

ApplicationState DesktopNotificationPresenter::applicationState() const {
  if (window_ == nullptr) {
    return ApplicationState::Inactive;  // still starting: nothing of the app is on screen yet
  }
  if (!window_->isVisible() || window_->isMinimized()) {
    return ApplicationState::Background;
  }
  return ApplicationState::Active;
}

void DesktopNotificationPresenter::showAlert(const IncomingAlert& alert) {
  auto* view = new AlertView(QString::fromStdString(alert.title), QString::fromStdString(alert.message),
                             QString::fromStdString(alert.cancelButtonTitle), window_);
  view->show();
}

void DesktopNotificationPresenter::playSound(const std::filesystem::path& file) {
  const QUrl source = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  if (QString::fromStdString(file.extension().string()).compare(QLatin1String(".wav"), Qt::CaseInsensitive) ==
      0) {
    playEffect(source);
  } else {
    playMedia(source);
  }
}

void DesktopNotificationPresenter::vibrate() {
  playEffect(QUrl(QString::fromLatin1(kVibrationSound)));
}

// Each sound has its own player, gone once it has played (or could not), so several may overlap.
void DesktopNotificationPresenter::playEffect(const QUrl& source) {
  auto* effect = new QSoundEffect(this);
  effect->setSource(source);
  connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
    if (!effect->isPlaying()) {
      effect->deleteLater();
    }
  });
  connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
    if (effect->status() == QSoundEffect::Error) {
      effect->deleteLater();
    }
  });
  effect->play();
  emit soundStarted(source);
}

void DesktopNotificationPresenter::playMedia(const QUrl& source) {
  auto* player = new QMediaPlayer(this);
  auto* output = new QAudioOutput(player);
  player->setAudioOutput(output);
  player->setSource(source);
  connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
      player->deleteLater();
    }
  });
  connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
  player->play();
  emit soundStarted(source);
}

std::filesystem::path installedSoundsFolder() {
  const QString overridden = qEnvironmentVariable("FARROWCAST_SOUNDS_DIR");
  if (!overridden.isEmpty()) {
    return overridden.toStdString();
  }
  return (QCoreApplication::applicationDirPath() + QStringLiteral("/../share/farrowcast/sounds"))
      .toStdString();
}

}  // namespace farrowcast
