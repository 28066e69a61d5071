#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/desktop/InstanceChannel.h"
#include "app/launch/NotifyCommand.h"
#include "tests/qtsupport/QtPath.h"
#include "tests/support/TempDir.h"

using namespace farrowcast;
using farrowcast::test::qPath;

namespace {

int openDescriptors() {
  return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// A payload nesting `levels` lists and objects, itself counted.
QByteArray nested(int levels) {
  return "{\"aps\":{\"alert\":\"deep\"},\"x\":" + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') +
         "}";
}

// The bytes `farrowcast --notify` wraps around a payload: {"id":"<uuid>","notify":PAYLOAD} and a line end.
constexpr int kWrapping = 56;

// A payload of `size` bytes as compact JSON, its alert first.
QByteArray payloadOfSize(int size) {
  const QByteArray head = "{\"aps\":{\"alert\":\"Big\"},\"pad\":\"";
  return head + QByteArray(size - head.size() - 2, 'p') + "\"}";
}

}  // namespace

// The running app's side of the per-user channel with the real `farrowcast --notify` and raw clients:
// hostile payloads and messages, senders that go quiet, too many connections, and a listener that stops.
class InstanceChannelTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("FARROWCAST_BINARY"), "the farrowcast binary");
  }

  void init() {
    folder_ = std::make_unique<test::TempDir>();
    QVERIFY(::chmod(folder_->path().c_str(), 0700) == 0);
    std::filesystem::create_directory(folder_->path() / "runtime");
    QVERIFY(::chmod((folder_->path() / "runtime").c_str(), 0700) == 0);
    shown_.clear();
    channel_ = std::make_unique<InstanceChannel>(channelFolder());
    channel_->setNotifyHandler([this](const nlohmann::json& payload) {
      shown_.append(payload);
      if (onShow_) {
        onShow_();
      }
    });
  }

  void cleanup() {
    onShow_ = nullptr;
    channel_.reset();
    folder_.reset();
  }

  void hostile_payload_is_refused_by_the_command_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("message");
    QTest::newRow("nested_100000_deep") << nested(100000) << "nests lists and objects more than 64 deep";
    QTest::newRow("nested_one_past_the_limit") << nested(65) << "nests lists and objects more than 64 deep";
    QTest::newRow("list_nested_100000_deep")
        << QByteArray(100000, '[') + QByteArray(100000, ']') << "nests lists and objects more than 64 deep";
    // 1e5 is written back as 100000.0: the file fits, what is sent does not.
    QTest::newRow("numbers_that_grow_when_written_again")
        << "{\"aps\":{\"alert\":\"n\"},\"n\":[" + QByteArray("1e5,").repeated(200000) + "1]}"
        << "larger than 1048576 bytes as it is sent";
    QTest::newRow("one_byte_past_the_limit_as_sent")
        << payloadOfSize(InstanceChannel::kMaxMessageBytes - kWrapping + 1)
        << "larger than 1048576 bytes as it is sent";
    QTest::newRow("file_past_the_limit") << payloadOfSize(InstanceChannel::kMaxMessageBytes + 10)
                                         << "the payload is larger than 1048576 bytes";
    QTest::newRow("not_json") << QByteArray("{\"aps\":") << "the payload is not a JSON object";
  }

  // Refused before anything is sent, with the reason; nothing reaches the app, which keeps listening.
  void hostile_payload_is_refused_by_the_command() {
    QFETCH(QByteArray, payload);
    QFETCH(QString, message);
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    const auto [status, errors] = notify(payload);
    QCOMPARE(status, 1);
    QVERIFY2(errors.contains(message.toUtf8()), errors.constData());
    QVERIFY(!errors.contains("refused"));
    QTest::qWait(50);
    QVERIFY(shown_.isEmpty());
    QVERIFY(channel_->isListening());
  }

  void payload_at_the_limits_is_shown_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("nested_as_deep_as_allowed") << nested(64);
    QTest::newRow("exactly_the_largest_as_sent")
        << payloadOfSize(InstanceChannel::kMaxMessageBytes - kWrapping);
  }

  // What the command accepts, the app takes: never refused for its size or depth there.
  void payload_at_the_limits_is_shown() {
    QFETCH(QByteArray, payload);
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    const auto [status, errors] = notify(payload);
    QVERIFY2(status == 0, errors.constData());
    QTRY_COMPARE(shown_.size(), 1);
    QVERIFY(shown_.front() == nlohmann::json::parse(payload.toStdString()));
  }

  void hostile_message_on_the_socket_is_refused_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("answer");
    QTest::newRow("longer_than_the_limit_without_a_line_end")
        << QByteArray(2 * InstanceChannel::kMaxMessageBytes, 'x')
        << "the message is larger than 1048576 bytes";
    QTest::newRow("longer_than_the_limit_with_a_line_end")
        << "{\"notify\":{\"pad\":\"" + QByteArray(InstanceChannel::kMaxMessageBytes, 'p') + "\"}}\n"
        << "the message is larger than 1048576 bytes";
    QTest::newRow("payload_nested_100000_deep") << "{\"notify\":" + nested(100000) + "}\n"
                                                << "nests lists and objects more than 64 deep";
    QTest::newRow("message_nested_100000_deep") << QByteArray(100000, '[') + QByteArray(100000, ']') + "\n"
                                                << "nests lists and objects more than 64 deep";
    QTest::newRow("not_json") << QByteArray("notify me\n") << "the message is no JSON object on one line";
    QTest::newRow("payload_a_list") << QByteArray("{\"notify\":[1]}\n") << "the payload is not a JSON object";
    QTest::newRow("unknown_request") << QByteArray("{\"quit\":true}\n") << "unknown request";
  }

  void hostile_message_on_the_socket_is_refused() {
    QFETCH(QByteArray, message);
    QFETCH(QString, answer);
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    const QByteArray reply = exchange(message);
    QVERIFY2(reply.contains(answer.toUtf8()), reply.constData());
    QVERIFY(shown_.isEmpty());
    QVERIFY(channel_->isListening());
    QCOMPARE(exchange("{\"notify\":{\"aps\":{\"alert\":\"after\"}}}"
                      "\n"),
             QByteArray("{\"ok\":true}\n"));
    QTRY_COMPARE(shown_.size(), 1);
  }

  // Showing may take longer than the sender waits (a big alert, a busy app): the answer comes first.
  void payload_is_confirmed_before_it_is_shown() {
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    onShow_ = [] { std::this_thread::sleep_for(std::chrono::milliseconds(InstanceChannel::kWaitMs + 1000)); };
    const auto [status, errors] = notify("{\"aps\":{\"alert\":\"slow\"}}");
    QVERIFY2(status == 0, errors.constData());
    QCOMPARE(shown_.size(), 1);
  }

  void unconfirmed_payload_is_not_called_refused() {
    QVERIFY(QDir().mkpath(channelFolder()));
    QLocalServer silent;  // takes every connection and never answers
    QVERIFY(silent.listen(channel_->socketPath()));
    QList<QLocalSocket*> held;
    connect(&silent, &QLocalServer::newConnection, this, [&] {
      while (QLocalSocket* socket = silent.nextPendingConnection()) {
        held.append(socket);
      }
    });
    const auto [status, errors] = notify("{\"aps\":{\"alert\":\"lost?\"}}");
    QCOMPARE(status, kNotifyUnconfirmedStatus);
    QVERIFY2(errors.contains("did not confirm the payload in time"), errors.constData());
    QVERIFY(!errors.contains("refused"));
  }

  void second_try_of_a_message_is_shown_once() {
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    const QByteArray message =
        "{\"id\":\"try-1\",\"notify\":{\"aps\":{\"alert\":\"once\"}}}"
        "\n";
    QCOMPARE(exchange(message), QByteArray("{\"ok\":true}\n"));
    QCOMPARE(exchange(message), QByteArray("{\"ok\":true}\n"));
    QCOMPARE(exchange("{\"id\":\"try-2\",\"notify\":{\"aps\":{\"alert\":\"another\"}}}"
                      "\n"),
             QByteArray("{\"ok\":true}\n"));
    QTest::qWait(100);
    QCOMPARE(shown_.size(), 2);
  }

  void quiet_connection_is_closed_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("nothing_sent") << QByteArray();
    QTest::newRow("half_a_line_sent") << QByteArray("{\"notify\":{\"aps\":");
  }

  void quiet_connection_is_closed() {
    QFETCH(QByteArray, sent);
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    QLocalSocket client;
    client.connectToServer(channel_->socketPath());
    QVERIFY(client.waitForConnected(1000));
    client.write(sent);
    client.flush();
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QLocalSocket::UnconnectedState,
                             InstanceChannel::kLineDeadlineMs + 3000);
    QVERIFY(shown_.isEmpty());
  }

  // Many connections that say nothing hold a few descriptors of the app's for a few seconds, and a
  // payload sent meanwhile still arrives.
  void many_connections_are_capped() {
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    const int before = openDescriptors();
    QProcess flood;
    flood.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--open-connections"), channelFolder(), QStringLiteral("200")});
    QVERIFY(flood.waitForStarted(10000));
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
        [&] {
          said += flood.readAllStandardOutput();
          return said.contains("open");
        },
        10000));
    QTest::qWait(300);
    const int during = openDescriptors();
    QVERIFY2(during - before <= InstanceChannel::kMaxConnections + 4,
             qPrintable(QStringLiteral("%1 descriptors more").arg(during - before)));

    const auto [status, errors] = notify("{\"aps\":{\"alert\":\"through\"}}");
    QVERIFY2(status == 0, errors.constData());
    QTRY_COMPARE(shown_.size(), 1);
    flood.kill();
    flood.waitForFinished();
  }

  // Nothing reaches a socket whose file is gone; the app makes it again, and a second start that comes
  // meanwhile waits for it instead of becoming a second instance.
  void second_start_after_the_socket_file_is_removed_hands_over() {
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    int raised = 0;
    channel_->setRaiseHandler([&raised] { ++raised; });
    QVERIFY(QFile::remove(channel_->socketPath()));
    QCOMPARE(secondStart(), QByteArray("handed-over"));
    QCOMPARE(raised, 1);
    QVERIFY(channel_->isListening());
    const auto [status, errors] = notify("{\"aps\":{\"alert\":\"still here\"}}");
    QVERIFY2(status == 0, errors.constData());
  }

  // The channel's folder removed or replaced while the app runs: the app takes the one now at the path and
  // listens there, so a second start still hands over instead of running beside it.
  void second_start_after_the_channel_folder_is_replaced_hands_over_data() {
    QTest::addColumn<bool>("keepOld");
    QTest::newRow("renamed and made anew") << true;
    QTest::newRow("removed") << false;
  }
  void second_start_after_the_channel_folder_is_replaced_hands_over() {
    QFETCH(bool, keepOld);
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    int raised = 0;
    channel_->setRaiseHandler([&raised] { ++raised; });
    const QString folder = channelFolder();
    if (keepOld) {
      QVERIFY(QDir().rename(folder, folder + QStringLiteral("-old")));
      QVERIFY(QDir().mkdir(folder));
    } else {
      QVERIFY(QDir(folder).removeRecursively());
    }
    QTRY_VERIFY(QFileInfo(channel_->socketPath()).exists());
    QCOMPARE(secondStart(), QByteArray("handed-over"));
    QCOMPARE(raised, 1);
  }

  void second_start_beside_a_busy_instance_does_not_run() {
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--claim-channel"), channelFolder()});
    QVERIFY(second.waitForStarted(10000));
    // Busy: no event turns here for longer than a second start waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(InstanceChannel::kWaitMs + 2000));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("unanswered"));
  }

  // Out of descriptors, accepting fails and the listener closes (its file goes too); once descriptors are
  // free again the app listens again and says meanwhile why it cannot.
  void listener_closed_for_lack_of_descriptors_listens_again() {
    QCOMPARE(channel_->claim(), InstanceChannel::Claim::Listening);
    QSignalSpy problems(channel_.get(), &InstanceChannel::listeningProblem);
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
    const rlimit original = limit;
    QProcess flood;
    flood.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--open-connections"), channelFolder(), QStringLiteral("20")});
    QVERIFY(flood.waitForStarted(10000));
    limit.rlim_cur = static_cast<rlim_t>(openDescriptors() + 2);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    const bool stopped = QTest::qWaitFor([&] { return !QFile::exists(channel_->socketPath()); }, 10000);
    QTest::qWait(200);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &original) == 0);
    QVERIFY(stopped);
    flood.kill();
    flood.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(channel_->isListening() && QFile::exists(channel_->socketPath()), 5000);
    QVERIFY(!problems.isEmpty());
    QCOMPARE(secondStart(), QByteArray("handed-over"));
  }

 private:
  QString channelFolder() const { return qPath(folder_->path() / "runtime" / "Farrowcast"); }

  // Runs `farrowcast --notify FILE` with the payload while the event loop keeps turning.
  std::pair<int, QByteArray> notify(const QByteArray& payload) {
    const auto path = folder_->path() / ("payload-" + std::to_string(++payloads_) + ".json");
    std::ofstream(path, std::ios::binary) << payload.toStdString();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qPath(folder_->path() / "runtime"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("FARROWCAST_BINARY"), {QStringLiteral("--notify"), qPath(path)});
    if (!process.waitForStarted(10000)) {
      return {-1, "did not start"};
    }
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000);
    if (!ended || process.exitStatus() != QProcess::NormalExit) {
      return {-1, "did not end, or crashed"};
    }
    return {process.exitCode(), process.readAllStandardError()};
  }

  // One raw message on the socket; the answer line, or what came before the peer closed.
  QByteArray exchange(const QByteArray& message) {
    QLocalSocket client;
    client.connectToServer(channel_->socketPath());
    if (!client.waitForConnected(1000)) {
      return "not connected";
    }
    client.write(message);
    QByteArray received;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          received += client.readAll();
          return received.contains('\n') || client.state() == QLocalSocket::UnconnectedState;
        },
        10000));
    return received + client.readAll();
  }

  QByteArray secondStart() {
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--claim-channel"), channelFolder()});
    if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000)) {
      return "did not end";
    }
    return second.readAllStandardOutput().trimmed();
  }

  int payloads_ = 0;
  std::unique_ptr<test::TempDir> folder_;
  std::unique_ptr<InstanceChannel> channel_;
  QList<nlohmann::json> shown_;
  std::function<void()> onShow_;
};

// Besides the suite, two roles it starts as processes of its own: a second start that claims the channel
// and says what became of it, and a client that opens many connections and sends nothing.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--claim-channel") == 0) {
    QCoreApplication application(argc, argv);
    InstanceChannel channel(QString::fromLocal8Bit(argv[2]));
    switch (channel.claim()) {
      case InstanceChannel::Claim::HandedOver:
        std::puts("handed-over");
        break;
      case InstanceChannel::Claim::Unanswered:
        std::puts("unanswered");
        break;
      case InstanceChannel::Claim::Listening:
      case InstanceChannel::Claim::Failed:
        std::puts("running");
        break;
    }
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--open-connections") == 0) {
    // Plain sockets, connected one after the other (waiting while the listener's queue is full), then
    // held open and silent until the process is killed, or the suite ends (also by a crash).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string path = std::string(argv[2]) + "/instance";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    std::vector<int> sockets;
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      timeval wait{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        continue;
      }
      sockets.push_back(fd);
    }
    std::printf("open %zu\n", sockets.size());
    std::fflush(stdout);
    for (;;) {
      ::pause();
    }
  }
  QCoreApplication application(argc, argv);
  InstanceChannelTest suite;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&suite, argc, argv);
}

#include "InstanceChannelTest.moc"
