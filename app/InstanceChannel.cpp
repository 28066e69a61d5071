/*
 * Implements the single-instance channel. claim makes the folder private, then either hands over
 * to an instance that answers or becomes the listener. accept and answer serve one line of JSON
 * per connection and pass notify payloads and raise requests to the handlers set on the channel.
 * send is the client side used by other starts, and readMessage enforces the size limit on both
 * sides.
 */
#include "app/InstanceChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace farrowcast {
namespace {

// The folder exists as a real folder of this user's, readable and enterable by nobody else.
bool makePrivateFolder(const QString& path, QString* error) {
  const QByteArray native = QFile::encodeName(path);
  // EEXIST is tolerated so that an existing folder is reused, but it is then checked exactly like
  // a new one.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    *error = QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  struct stat info {};
  // lstat rather than stat: a symlink in place of the folder fails S_ISDIR instead of being
  // followed, and a folder owned by another user is refused.
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    *error = QStringLiteral("%1 is not a folder of this user's").arg(path);
    return false;
  }
  // Group or other bits, as in 0755, are cut back to 0700; a folder already at 0700 is left
  // untouched.
  if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    *error = QStringLiteral("cannot make %1 private").arg(path);
    return false;
  }
  return true;
}

QByteArray line(const nlohmann::json& message) {
  return QByteArray::fromStdString(message.dump() + "\n");
}

// Reads one line of at most kMaxMessageBytes; nothing when the peer stops early or sends too much.
std::optional<nlohmann::json> readMessage(QLocalSocket& socket, int waitMs) {
  QByteArray received;
  while (!received.contains('\n')) {
    // This is checked before each wait. Each read takes at most kMaxMessageBytes + 1 - size bytes,
    // so a line without a newline stops at 1048577 bytes and is refused on the next pass.
    if (received.size() > InstanceChannel::kMaxMessageBytes) {
      return std::nullopt;
    }
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(waitMs)) {
      return std::nullopt;
    }
    received += socket.read(InstanceChannel::kMaxMessageBytes + 1 - received.size());
  }
  // Only the text before the first newline counts. Parsing without exceptions marks bad JSON as
  // discarded, and valid JSON that is not an object, such as [1], is refused too.
  auto parsed = nlohmann::json::parse(received.left(received.indexOf('\n')).toStdString(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return std::nullopt;
  }
  return parsed;
}

}  // namespace

QString InstanceChannel::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
         QString::fromLatin1(kFolderName);
}

InstanceChannel::InstanceChannel(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::socketPath() const {
  return folder_ + QLatin1Char('/') + QString::fromLatin1(kSocketName);
}

bool InstanceChannel::isListening() const {
  return server_ != nullptr && server_->isListening();
}

InstanceChannel::Claim InstanceChannel::claim(QString* error) {
  QString reason;
  if (!makePrivateFolder(folder_, &reason)) {
    if (error != nullptr) {
      *error = reason;
    }
    return Claim::Failed;
  }
  // Twice: a second instance starting at the same moment may take the socket between probe and listen.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // send returns nothing only when no connection is made, so any reply counts as a hand-over.
    if (send(folder_, {{"raise", true}})) {
      return Claim::HandedOver;
    }
    // removeServer deletes the stale socket file so that listen can take the path again.
    QLocalServer::removeServer(socketPath());  // nobody answers: a socket left by an instance that died
    auto server = std::make_unique<QLocalServer>(this);
    // UserAccessOption limits the socket file to this user, on top of the private folder.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (server->listen(socketPath())) {
      server_ = server.release();
      connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
      return Claim::Listening;
    }
    reason = server->errorString();
  }
  if (error != nullptr) {
    *error = reason;
  }
  return Claim::Failed;
}

void InstanceChannel::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // This waits for a whole line. A peer that sends more than the limit without a newline is
      // answered anyway, with an error.
      if (socket->canReadLine() || socket->bytesAvailable() > kMaxMessageBytes) {
        answer(socket);
      }
    });
  }
}

void InstanceChannel::answer(QLocalSocket* socket) {
  // Later data on this connection is ignored. readMessage waits 0 ms because the line is already
  // buffered.
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);  // one message per connection
  const std::optional<nlohmann::json> message = readMessage(*socket, 0);
  nlohmann::json reply = {{"ok", true}};
  if (!message) {
    reply = {{"error", "the message is no JSON object on one line"}};
  } else if (const auto payload = message->find("notify"); payload != message->end()) {
    if (payload->is_object()) {
      if (notify_) {
        notify_(*payload);
      }
    } else {
      reply = {{"error", "the payload is not a JSON object"}};
    }
  } else if (message->contains("raise")) {
    if (raise_) {
      raise_();
    }
  } else {
    reply = {{"error", "unknown request"}};
  }
  socket->write(line(reply));
  socket->flush();
  socket->disconnectFromServer();
}

std::optional<nlohmann::json> InstanceChannel::send(const QString& folder, const nlohmann::json& message) {
  QLocalSocket socket;
  socket.connectToServer(folder + QLatin1Char('/') + QString::fromLatin1(kSocketName));
  if (!socket.waitForConnected(kWaitMs)) {
    return std::nullopt;
  }
  socket.write(line(message));
  if (!socket.waitForBytesWritten(kWaitMs)) {
    return std::nullopt;
  }
  auto reply = readMessage(socket, kWaitMs);
  if (!reply) {
    // A running instance that connects but stays silent is told apart from no instance: the caller
    // gets an error member rather than nothing.
    return nlohmann::json{{"error", "the running Farrowcast did not answer"}};
  }
  return reply;
}

}  // namespace farrowcast
