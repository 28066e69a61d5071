/*
 * Builds the desktop's push pieces and wires them at construction. Payloads the instance channel
 * receives go to the delivery, which reads the presenter's application state and passes each
 * payload to the receiver set at that moment. Raise requests bring the main window forward.
 * handOverToRunningInstance decides at launch whether this process runs on or ends, and
 * setMainWindow follows once the window exists.
 */
#include "app/DesktopPushServices.h"

#include <QWidget>

#include "platform/Log.h"
#include "platform/LogText.h"

namespace farrowcast {

DesktopPushServices::DesktopPushServices(IconBadge& keptBadge, QDBusConnection bus, Settings settings,
                                         QObject* parent)
    : QObject(parent),
      badge_(keptBadge, bus),
      presenter_(std::move(settings.soundsFolder)),
      notifications_(bus),
      delivery_([this] { return presenter_.applicationState(); }, notifications_, std::move(settings.appName),
                [this](const nlohmann::json& payload) {
                  // The receiver is checked on each delivery, so setReceiver may come after
                  // construction; payloads delivered before then are dropped.
                  if (receiver_) {
                    receiver_(payload);
                  }
                }),
      channel_(std::move(settings.channelFolder)) {
  channel_.setNotifyHandler([this](const nlohmann::json& payload) { delivery_.deliver(payload); });
  channel_.setRaiseHandler([this] { raiseWindow(); });
  badge_.publish();
}

void DesktopPushServices::setMainWindow(QWidget* window, const QString& title) {
  window_ = window;
  presenter_.setMainWindow(window);
  // A null window is accepted: it clears the presenter's window and the raise target without
  // touching any title.
  if (window != nullptr) {
    showBadgeInWindowTitle(badge_, *window, title);
  }
}

std::optional<int> DesktopPushServices::handOverToRunningInstance(Log& log) {
  // Listening problems that come later are logged as they arrive; `log` is captured by reference,
  // hence the rule that it outlives this.
  connect(&channel_, &InstanceChannel::listeningProblem, this, [&log](const QString& reason) {
    log.write("Cannot listen for pushes and other starts: " + LogText::escaped(reason.toStdString()));
  });
  QString error;
  switch (claim(&error)) {
    case InstanceChannel::Claim::HandedOver:
      return 0;
    case InstanceChannel::Claim::Unanswered:
      // Running on would make a second instance beside one that is only busy.
      log.write("Another Farrowcast runs but does not answer: " + LogText::escaped(error.toStdString()));
      return 1;
    case InstanceChannel::Claim::Failed:
      log.write("Cannot listen for pushes and other starts: " + LogText::escaped(error.toStdString()));
      // A channel that cannot listen does not end the process: nothing is returned, and the launch
      // goes on.
      return std::nullopt;
    case InstanceChannel::Claim::Listening:
      break;
  }
  return std::nullopt;
}

void DesktopPushServices::raiseWindow() {
  // window_ is a QPointer, so a destroyed window reads as null here, as does one never set.
  if (!window_) {
    return;
  }
  if (window_->isMinimized()) {
    window_->showNormal();
  } else {
    window_->show();
  }
  window_->raise();
  window_->activateWindow();
}

}  // namespace farrowcast
