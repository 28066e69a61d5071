#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/desktop/AppIdentity.h"
#include "platform/FileDescriptor.h"

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;
class QTimer;

namespace farrowcast {

// The per-user channel of the one running Farrowcast: a local socket in a folder only the user can enter
// ($XDG_RUNTIME_DIR/Farrowcast, 0700). The running app holds a lock on the folder and listens on the
// socket; a second start asks it to raise its window and exits, and `farrowcast --notify` hands it a push
// payload. A socket left by an instance that died (the lock is free) is replaced.
//
// One message each way, a line of compact JSON: {"raise":true} or {"notify":PAYLOAD,"id":TEXT}, answered
// with {"ok":true} or {"error":"..."}. The app answers before it acts on a message, and acts once per "id",
// so that a sender that tries again after a lost answer does not show a push twice.
//
// The app keeps listening: a connection that sends no whole line in time is closed, only so many are open
// at once, and when the socket stops listening (its file removed, descriptors run out) it listens again,
// or reports why it cannot.
class InstanceChannel final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kFolderName = AppIdentity::kName;
  static constexpr const char* kSocketName = "instance";
  // One message at most, its line end included.
  static constexpr qint64 kMaxMessageBytes = 1 << 20;
  // How deeply lists and objects may nest in a payload (a push's own go three or four deep).
  static constexpr std::size_t kMaxPayloadNesting = 64;
  // How long a sender waits for the running app to take and answer a message (and a second start for a
  // running app to answer at all).
  static constexpr int kWaitMs = 5000;
  // How long the app waits for a whole line on a connection, and how many it keeps open at once.
  static constexpr int kLineDeadlineMs = 3000;
  static constexpr int kMaxConnections = 8;

  using NotifyHandler = std::function<void(const nlohmann::json& payload)>;
  using RaiseHandler = std::function<void()>;

  // The user's folder for the socket, under the runtime folder.
  static QString defaultFolder();

  explicit InstanceChannel(QString folder = defaultFolder(), QObject* parent = nullptr);
  ~InstanceChannel() override;

  void setNotifyHandler(NotifyHandler handler) { notify_ = std::move(handler); }
  void setRaiseHandler(RaiseHandler handler) { raise_ = std::move(handler); }

  enum class Claim {
    Listening,   // this is the running instance
    HandedOver,  // another instance runs and was asked to raise its window
    Unanswered,  // another instance runs but did not answer in time
    Failed,      // this is the running instance but cannot listen yet; it keeps trying
  };
  // Becomes the running instance, or, when one runs already, asks it to raise its window. `error` says
  // why on Unanswered and Failed (the folder cannot be made private, the socket cannot be made).
  Claim claim(QString* error = nullptr);

  QString socketPath() const;
  bool isListening() const;

  // What became of one message sent to the running instance.
  struct Delivery {
    enum class Outcome {
      NoInstance,   // none runs (nothing listens)
      Accepted,     // it answered yes
      Refused,      // it answered no; `reason` says why
      Unconfirmed,  // it took the message, or may have, but gave no answer in time
      TooLarge,     // the message as sent is larger than kMaxMessageBytes; `reason` gives its size
    };
    Outcome outcome = Outcome::NoInstance;
    std::string reason;
  };
  // Sends one message and waits for its answer (kWaitMs at most). A connection that the app closes
  // without an answer is tried again, with the same message, while time remains.
  static Delivery send(const QString& folder, const nlohmann::json& message);

 signals:
  // The channel stopped listening and could not listen again (yet); it tries again by itself.
  void listeningProblem(const QString& reason);

 private:
  struct SocketFile {
    dev_t device = 0;
    ino_t inode = 0;
  };

  // Locks the folder at the path, made if missing; `lock` stays open when another instance holds it.
  bool lockFolder(FileDescriptor* lock, QString* error) const;
  bool listen(QString* error);
  void keepListening();
  void accept();
  void receive(QLocalSocket* socket);
  void answer(QLocalSocket* socket, const nlohmann::json& reply);
  bool isDuplicate(const nlohmann::json& message);
  bool socketFileIsOurs() const;

  QString folder_;
  FileDescriptor lock_;
  QLocalServer* server_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* retry_ = nullptr;
  SocketFile socketFile_;
  QString reportedProblem_;
  int connections_ = 0;
  std::deque<std::string> recentIds_;
  NotifyHandler notify_;
  RaiseHandler raise_;
};

}  // namespace farrowcast
