#include "app/desktop/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/desktop/BoundedJson.h"

namespace farrowcast {
namespace {

constexpr int kRetryPauseMs = 100;
constexpr int kListenRetryMs = 1000;
constexpr std::size_t kRememberedIds = 64;
constexpr std::size_t kMaxIdBytes = 128;
constexpr const char* kAnswered = "farrowcastAnswered";

QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder exists as a real folder of this user's, readable and enterable by nobody else.
bool makePrivateFolder(const QString& path, QString* error) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    *error = QStringLiteral("cannot make %1: %2").arg(path, systemError());
    return false;
  }
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    *error = QStringLiteral("%1 is not a folder of this user's").arg(path);
    return false;
  }
  if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    *error = QStringLiteral("cannot make %1 private").arg(path);
    return false;
  }
  return true;
}

QByteArray line(const nlohmann::json& message) {
  return QByteArray::fromStdString(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                                   "\n");
}

int remainingMs(const QDeadlineTimer& deadline) {
  return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

// The answer to one message: a line, or nothing because the peer closed first or time ran out.
enum class ReplyState { Answered, Closed, TimedOut };

ReplyState readReply(QLocalSocket& socket, const QDeadlineTimer& deadline, nlohmann::json* reply) {
  QByteArray received;
  while (!received.contains('\n')) {
    if (received.size() > InstanceChannel::kMaxMessageBytes) {
      *reply = {{"error", "the running Farrowcast gave an answer too long to read"}};
      return ReplyState::Answered;
    }
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline))) {
      return socket.state() == QLocalSocket::ConnectedState && deadline.hasExpired() ? ReplyState::TimedOut
                                                                                     : ReplyState::Closed;
    }
    received += socket.read(InstanceChannel::kMaxMessageBytes + 1 - received.size());
  }
  const BoundedJson parsed = BoundedJson::parse(received.left(received.indexOf('\n')).toStdString(),
                                                InstanceChannel::kMaxPayloadNesting);
  *reply = parsed.value && parsed.value->is_object()
               ? *parsed.value
               : nlohmann::json{{"error", "the running Farrowcast gave an answer that cannot be read"}};
  return ReplyState::Answered;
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
  const auto failed = [&](Claim claim) {
    if (error != nullptr) {
      *error = reason;
    }
    return claim;
  };
  // The lock says whether an instance runs; the socket is only how to reach it, and may be gone for a
  // moment while the running one listens again.
  FileDescriptor lock;
  if (!lockFolder(&lock, &reason)) {
    if (!lock.isOpen()) {
      return failed(Claim::Failed);
    }
    // Another instance holds it: hand over to it.
    const QDeadlineTimer deadline(kWaitMs);
    do {
      const Delivery delivery = send(folder_, {{"raise", true}});
      if (delivery.outcome == Delivery::Outcome::Accepted || delivery.outcome == Delivery::Outcome::Refused) {
        return Claim::HandedOver;
      }
      QThread::msleep(kRetryPauseMs);
    } while (!deadline.hasExpired());
    reason = QStringLiteral("another Farrowcast runs but does not answer on %1").arg(socketPath());
    return failed(Claim::Unanswered);
  }
  lock_ = std::move(lock);

  // The folder's parent too: a folder removed or replaced while the app runs shows there, not in the old
  // folder, which the watch follows wherever it goes.
  watcher_ = new QFileSystemWatcher({folder_, QFileInfo(folder_).absolutePath()}, this);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &InstanceChannel::keepListening);
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  retry_->setInterval(kListenRetryMs);
  connect(retry_, &QTimer::timeout, this, &InstanceChannel::keepListening);
  if (!listen(&reason)) {
    retry_->start();
    return failed(Claim::Failed);
  }
  return Claim::Listening;
}

bool InstanceChannel::lockFolder(FileDescriptor* lock, QString* error) const {
  if (!makePrivateFolder(folder_, error)) {
    return false;
  }
  *lock = FileDescriptor(
      ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!lock->isOpen()) {
    *error = QStringLiteral("cannot open %1: %2").arg(folder_, systemError());
    return false;
  }
  if (::flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    *error = held ? QStringLiteral("another Farrowcast holds %1").arg(folder_)
                  : QStringLiteral("cannot lock %1: %2").arg(folder_, systemError());
    if (!held) {
      *lock = FileDescriptor();
    }
    return false;
  }
  return true;
}

bool InstanceChannel::listen(QString* error) {
  // The folder locked must still be the one at the path. One removed or replaced is taken anew unless
  // another instance holds the new one: otherwise nothing reaches this instance, and the next start
  // would run as a second one.
  struct stat locked {};
  struct stat named {};
  if (::fstat(lock_.get(), &locked) != 0 || ::lstat(QFile::encodeName(folder_).constData(), &named) != 0 ||
      locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
    FileDescriptor lock;
    QString reason;
    if (!lockFolder(&lock, &reason)) {
      *error = QStringLiteral("%1 was removed or replaced: %2").arg(folder_, reason);
      return false;
    }
    lock_ = std::move(lock);
    watcher_->removePath(folder_);  // the old watch followed the old folder
    watcher_->addPath(folder_);
  }
  if (server_ != nullptr) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
  QLocalServer::removeServer(socketPath());  // ours: this instance holds the lock
  auto server = std::make_unique<QLocalServer>(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(socketPath())) {
    *error = QStringLiteral("cannot listen on %1: %2").arg(socketPath(), server->errorString());
    return false;
  }
  struct stat file {};
  if (::lstat(QFile::encodeName(socketPath()).constData(), &file) != 0) {
    *error = QStringLiteral("cannot see %1: %2").arg(socketPath(), systemError());
    return false;
  }
  socketFile_ = {file.st_dev, file.st_ino};
  server_ = server.release();
  connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
  return true;
}

bool InstanceChannel::socketFileIsOurs() const {
  struct stat file {};
  return ::lstat(QFile::encodeName(socketPath()).constData(), &file) == 0 && S_ISSOCK(file.st_mode) &&
         file.st_dev == socketFile_.device && file.st_ino == socketFile_.inode;
}

// The socket stops listening when its file is removed (nothing reaches it then) or when accepting fails,
// which also removes the file: either way the folder changes, and a failed attempt is tried again later.
void InstanceChannel::keepListening() {
  if (!lock_.isOpen() || (isListening() && socketFileIsOurs())) {
    return;
  }
  const auto report = [this](const QString& reason) {
    if (reason != reportedProblem_) {
      reportedProblem_ = reason;
      emit listeningProblem(reason);
    }
  };
  if (server_ != nullptr && !server_->isListening()) {
    report(QStringLiteral("stopped listening on %1: %2").arg(socketPath(), server_->errorString()));
  }
  QString reason;
  if (listen(&reason)) {
    return;
  }
  report(reason);
  retry_->start();
}

void InstanceChannel::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (connections_ >= kMaxConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // The connection outlives a server replaced by listening again.
    socket->setParent(this);
    ++connections_;
    connect(socket, &QObject::destroyed, this, [this] { --connections_; });
    socket->setReadBufferSize(kMaxMessageBytes + 1);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [this, socket] {
      // A line may wait unread when the app was busy until now; it still counts.
      if (!socket->property(kAnswered).toBool() && !socket->canReadLine()) {
        socket->waitForReadyRead(0);
      }
      if (socket->property(kAnswered).toBool()) {
        socket->disconnectFromServer();  // answered: a sender still writing has had its time
        return;
      }
      if (socket->canReadLine()) {
        receive(socket);
        return;
      }
      socket->abort();
      socket->deleteLater();
    });
    deadline->start(kLineDeadlineMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->canReadLine() || socket->bytesAvailable() > kMaxMessageBytes) {
        receive(socket);
      }
    });
  }
}

void InstanceChannel::receive(QLocalSocket* socket) {
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);  // one message per connection
  socket->setProperty(kAnswered, true);
  const QByteArray data = socket->readAll();
  const qsizetype end = data.indexOf('\n');
  if (end < 0 || end + 1 > kMaxMessageBytes) {
    // The sender may still be writing: the rest is read and dropped until it stops or time is up, so
    // that it can read the answer instead of finding the connection closed under it.
    socket->write(
        line({{"error", "the message is larger than " + std::to_string(kMaxMessageBytes) + " bytes"}}));
    socket->flush();
    connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    return;
  }
  // The payload nests one level inside the message.
  BoundedJson parsed = BoundedJson::parse(std::string_view(data.constData(), end), kMaxPayloadNesting + 1);
  if (parsed.problem == BoundedJson::Problem::TooDeep) {
    answer(socket, {{"error", "the payload nests lists and objects more than " +
                                  std::to_string(kMaxPayloadNesting) + " deep"}});
    return;
  }
  if (!parsed.value || !parsed.value->is_object()) {
    answer(socket, {{"error", "the message is no JSON object on one line"}});
    return;
  }
  reportedProblem_.clear();  // listening works again: a new problem is worth a line
  nlohmann::json& message = *parsed.value;
  if (const auto payload = message.find("notify"); payload != message.end()) {
    if (!payload->is_object()) {
      answer(socket, {{"error", "the payload is not a JSON object"}});
      return;
    }
    const bool duplicate = isDuplicate(message);
    answer(socket, {{"ok", true}});
    // Shown once the sender has its answer: showing may take a while, and the sender would not wait.
    if (!duplicate) {
      QMetaObject::invokeMethod(
          this,
          [this, shown = std::move(*payload)] {
            if (notify_) {
              notify_(shown);
            }
          },
          Qt::QueuedConnection);
    }
  } else if (message.contains("raise")) {
    answer(socket, {{"ok", true}});
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (raise_) {
            raise_();
          }
        },
        Qt::QueuedConnection);
  } else {
    answer(socket, {{"error", "unknown request"}});
  }
}

void InstanceChannel::answer(QLocalSocket* socket, const nlohmann::json& reply) {
  socket->write(line(reply));
  socket->flush();
  socket->disconnectFromServer();
}

// A message with an "id" seen lately is a sender's second try: answered again, acted on once.
bool InstanceChannel::isDuplicate(const nlohmann::json& message) {
  const auto id = message.find("id");
  if (id == message.end() || !id->is_string() || id->get_ref<const std::string&>().size() > kMaxIdBytes) {
    return false;
  }
  const std::string& text = id->get_ref<const std::string&>();
  if (std::find(recentIds_.begin(), recentIds_.end(), text) != recentIds_.end()) {
    return true;
  }
  recentIds_.push_back(text);
  if (recentIds_.size() > kRememberedIds) {
    recentIds_.pop_front();
  }
  return false;
}

InstanceChannel::Delivery InstanceChannel::send(const QString& folder, const nlohmann::json& message) {
  const QByteArray data = line(message);
  if (data.size() > kMaxMessageBytes) {
    return {Delivery::Outcome::TooLarge, std::to_string(data.size())};
  }
  const QString path = folder + QLatin1Char('/') + QString::fromLatin1(kSocketName);
  const QDeadlineTimer deadline(kWaitMs);
  bool written = false;
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(remainingMs(deadline))) {
      return {written ? Delivery::Outcome::Unconfirmed : Delivery::Outcome::NoInstance, {}};
    }
    socket.write(data);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(remainingMs(deadline))) {
    }
    written = true;
    nlohmann::json reply;
    switch (readReply(socket, deadline, &reply)) {
      case ReplyState::Answered:
        if (const auto error = reply.find("error"); error != reply.end()) {
          return {Delivery::Outcome::Refused, error->is_string() ? error->get<std::string>() : error->dump()};
        }
        return {Delivery::Outcome::Accepted, {}};
      case ReplyState::TimedOut:
        return {Delivery::Outcome::Unconfirmed, {}};
      case ReplyState::Closed:
        break;  // closed unanswered (too many at once, or the app started listening anew): try again
    }
    if (remainingMs(deadline) <= kRetryPauseMs) {
      return {Delivery::Outcome::Unconfirmed, {}};
    }
    QThread::msleep(kRetryPauseMs);
  }
}

}  // namespace farrowcast
