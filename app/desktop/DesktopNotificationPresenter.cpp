/*
 * Presents pushes on the desktop: the app's state comes from the main window's visibility, alerts
 * open as views above that window, and sounds and the vibration buzz go through a sound player
 * plugin found in the plugin folders and loaded at the first sound. Every sound ends in playEffect
 * or playMedia, which emit soundStarted only when the plugin gives an instance.
 */
#include "app/desktop/DesktopNotificationPresenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

#include "app/desktop/PluginFolders.h"
#include "app/desktop/SoundPlayer.h"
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
  // When the window is not set yet or has been destroyed, the QPointer gives null and the view
  // opens without a parent.
  auto* view = new AlertView(QString::fromStdString(alert.title), QString::fromStdString(alert.message),
                             QString::fromStdString(alert.cancelButtonTitle), window_);
  view->show();
}

void DesktopNotificationPresenter::playSound(const std::filesystem::path& file) {
  const QUrl source = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  // The extension is compared ignoring case, so "ding.WAV" takes the effect path and "ding.mp3"
  // the media path.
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

void DesktopNotificationPresenter::playEffect(const QUrl& source) {
  if (SoundPlayer* player = soundPlayer()) {
    player->playEffect(source, this);
    emit soundStarted(source);
  }
}

void DesktopNotificationPresenter::playMedia(const QUrl& source) {
  if (SoundPlayer* player = soundPlayer()) {
    player->playMedia(source, this);
    emit soundStarted(source);
  }
}

// Loaded once, with the first sound; a plugin that cannot be loaded leaves the app without sounds.
SoundPlayer* DesktopNotificationPresenter::soundPlayer() {
  if (soundPlayerLoader_ == nullptr) {
    // The loader is made once, owned by this object; if no candidate file exists its file name
    // stays empty, instance() gives null and every later sound is skipped.
    soundPlayerLoader_ = new QPluginLoader(this);
    for (const QString& candidate : soundPlayerPluginCandidates()) {
      if (QFileInfo::exists(candidate)) {
        soundPlayerLoader_->setFileName(candidate);
        break;
      }
    }
  }
  return qobject_cast<SoundPlayer*>(soundPlayerLoader_->instance());
}

QStringList soundPlayerPluginCandidates() {
  QStringList candidates;
  for (const QString& folder : pluginFolders()) {
    candidates.append(folder + QStringLiteral("/libfarrowcast_sounds.so"));
  }
  return candidates;
}

std::filesystem::path installedSoundsFolder() {
  const QString overridden = qEnvironmentVariable("FARROWCAST_SOUNDS_DIR");
  // An empty variable counts as unset.
  if (!overridden.isEmpty()) {
    return overridden.toStdString();
  }
  return (QCoreApplication::applicationDirPath() + QStringLiteral("/../share/farrowcast/sounds"))
      .toStdString();
}

}  // namespace farrowcast
