/*
 * Wraps the instance channel. A second start's raise request brings the main window forward. At
 * launch, the outcome of claiming the channel becomes either an exit status or leave to run on.
 */
#include "app/desktop/SingleInstance.h"

#include <QWidget>

#include "platform/Log.h"
#include "platform/LogText.h"

namespace farrowcast {

SingleInstance::SingleInstance(QString channelFolder, QObject* parent)
    : QObject(parent), channel_(std::move(channelFolder)) {
  channel_.setRaiseHandler([this] { raiseWindow(); });
}

void SingleInstance::setPushReceiver(InstanceChannel::NotifyHandler receiver) {
  channel_.setNotifyHandler(std::move(receiver));
}

std::optional<int> SingleInstance::handOverToRunningInstance(Log& log) {
  // Connected before claiming, so a listening problem reported during the claim already reaches
  // the log. The connection ends with this object.
  connect(&channel_, &InstanceChannel::listeningProblem, this, [&log](const QString& reason) {
    log.write("Cannot listen for pushes and other starts: " + LogText::escaped(reason.toStdString()));
  });
  QString error;
  switch (claim(&error)) {
    case InstanceChannel::Claim::HandedOver:
      // The running instance took the request to raise its window, so this process ends
      // successfully.
      return 0;
    case InstanceChannel::Claim::Unanswered:
      // Running on would make a second instance beside one that is only busy.
      log.write("Another Farrowcast runs but does not answer: " + LogText::escaped(error.toStdString()));
      return 1;
    case InstanceChannel::Claim::Failed:
      log.write("Cannot listen for pushes and other starts: " + LogText::escaped(error.toStdString()));
      // A channel that cannot listen is only logged; nullopt lets this process run on as the
      // instance.
      return std::nullopt;
    case InstanceChannel::Claim::Listening:
      break;
  }
  return std::nullopt;
}

void SingleInstance::raiseWindow() {
  if (!window_) {
    return;
  }
  // showNormal restores a minimized window; otherwise show is enough before raising it.
  if (window_->isMinimized()) {
    window_->showNormal();
  } else {
    window_->show();
  }
  window_->raise();
  window_->activateWindow();
}

}  // namespace farrowcast
