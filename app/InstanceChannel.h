#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

class QLocalServer;
class QLocalSocket;

namespace farrowcast {

// The per-user channel of the one running Farrowcast: a local socket in a folder only the user can enter
// ($XDG_RUNTIME_DIR/Farrowcast, 0700). The running app listens on it; a second start asks it to raise its
// window and exits, and `farrowcast --notify` hands it a push payload. A socket left by an instance that
// died is probed (nothing answers) and replaced.
//
// One message each way, a line of compact JSON: {"raise":true} or {"notify":PAYLOAD}, answered with
// {"ok":true} or {"error":"..."}.
class InstanceChannel final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kFolderName = "Farrowcast";
  static constexpr const char* kSocketName = "instance";
  static constexpr qint64 kMaxMessageBytes = 1 << 20;
  static constexpr int kWaitMs = 5000;

  using NotifyHandler = std::function<void(const nlohmann::json& payload)>;
  using RaiseHandler = std::function<void()>;

  // The user's folder for the socket, under the runtime folder.
  static QString defaultFolder();

  explicit InstanceChannel(QString folder = defaultFolder(), QObject* parent = nullptr);
  ~InstanceChannel() override;

  void setNotifyHandler(NotifyHandler handler) { notify_ = std::move(handler); }
  void setRaiseHandler(RaiseHandler handler) { raise_ = std::move(handler); }

  enum class Claim { Listening, HandedOver, Failed };
  // Becomes the running instance, or, when one answers already, asks it to raise its window. On Failed,
  // `error` says why (the folder cannot be made private, the socket cannot be made).
  Claim claim(QString* error = nullptr);

  QString socketPath() const;
  bool isListening() const;

  // Sends one message to the running instance and waits for its answer: nothing when none runs, else the
  // answer (an "error" member when it refused).
  static std::optional<nlohmann::json> send(const QString& folder, const nlohmann::json& message);

 private:
  void accept();
  void answer(QLocalSocket* socket);

  QString folder_;
  QLocalServer* server_ = nullptr;
  NotifyHandler notify_;
  RaiseHandler raise_;
};

}  // namespace farrowcast
