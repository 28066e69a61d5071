#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "push/IncomingNotificationPresenter.h"

class QPluginLoader;

namespace farrowcast {

class SoundPlayer;

// Presents pushes on the desktop: the alert above the main window, sounds from the sounds folder (WAV
// through QSoundEffect, other formats through QMediaPlayer, in the sound player plugin loaded with the
// first sound) and, for the vibration, a short bundled buzz.
// The app counts as active while its main window is shown and not minimised.
class DesktopNotificationPresenter final : public QObject, public IncomingNotificationPresenter {
  Q_OBJECT

 public:
  static constexpr const char* kVibrationSound = "qrc:/farrowcast/vibration.wav";

  DesktopNotificationPresenter(std::filesystem::path soundsFolder, QObject* parent = nullptr);

  // The window whose state is the app's and above which alerts show; none until the window exists.
  void setMainWindow(QWidget* window) { window_ = window; }

  ApplicationState applicationState() const override;
  std::filesystem::path soundsFolder() const override { return soundsFolder_; }
  void showAlert(const IncomingAlert& alert) override;
  void playSound(const std::filesystem::path& file) override;
  void vibrate() override;

 signals:
  // A sound started (whether or not the machine has an audio device to hear it on); none without the
  // sound player plugin.
  void soundStarted(const QUrl& source);

 private:
  void playEffect(const QUrl& source);
  void playMedia(const QUrl& source);
  SoundPlayer* soundPlayer();

  std::filesystem::path soundsFolder_;
  QPointer<QWidget> window_;
  QPluginLoader* soundPlayerLoader_ = nullptr;
};

// Where the sound player plugin is looked for: in the plugin folders, in order.
QStringList soundPlayerPluginCandidates();

// The sounds folder: FARROWCAST_SOUNDS_DIR when set, else the one installed beside the app
// (<prefix>/share/farrowcast/sounds for <prefix>/bin/farrowcast).
std::filesystem::path installedSoundsFolder();

}  // namespace farrowcast
