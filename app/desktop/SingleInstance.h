#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "app/desktop/InstanceChannel.h"

class QWidget;

namespace farrowcast {

class Log;

// The one running Farrowcast of this user: it owns the instance channel, raises the main window when a
// second start hands over, and passes the pushes the channel receives on.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString channelFolder = InstanceChannel::defaultFolder(),
                          QObject* parent = nullptr);

  // Where pushes that arrive over the channel go; none until the app can take them.
  void setPushReceiver(InstanceChannel::NotifyHandler receiver);
  // The window a second start raises; none while the app is still starting.
  void setMainWindow(QWidget* window) { window_ = window; }

  // Becomes the running instance (or hands over to the one running); see InstanceChannel::claim.
  InstanceChannel::Claim claim(QString* error = nullptr) { return channel_.claim(error); }
  // At launch: the exit status to end this process with when another Farrowcast runs: 0 once it has been
  // asked to raise its window, 1 when it did not answer (the log says so). Nothing when this process is the
  // one to run; when the channel cannot listen the app runs on and keeps trying, and the log says why.
  // `log` outlives this.
  std::optional<int> handOverToRunningInstance(Log& log);

  const InstanceChannel& channel() const { return channel_; }

 private:
  void raiseWindow();

  InstanceChannel channel_;
  QPointer<QWidget> window_;
};

}  // namespace farrowcast
