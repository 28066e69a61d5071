// The app's parts that work beside the event loop, driven from other threads as they are in the app: the
// signal watcher, the launcher-entry badge and the single-instance socket. CI also runs this suite under
// AddressSanitizer and ThreadSanitizer.
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/desktop/InstanceChannel.h"
#include "app/desktop/LauncherEntryBadge.h"
#include "app/desktop/TerminationSignals.h"
#include "platform/FileIconBadge.h"
#include "platform/PrivateFolder.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace farrowcast {

// Records the launcher entry updates another connection sees on the bus.
class LauncherObserver final : public QObject {
  Q_OBJECT

 public:
  QList<qint64> counts;

 public slots:
  void update(const QString&, const QVariantMap& properties) {
    counts.append(properties.value(QStringLiteral("count")).toLongLong());
  }
};

// A kept badge that holds the setter of one number after keeping it until another thread has set the next:
// the two changes reach the event loop in the other order than they were kept.
class OvertakenBadge final : public IconBadge {
 public:
  explicit OvertakenBadge(std::int64_t held) : held_(held) {}

  std::int64_t badgeNumber() const override {
    std::lock_guard lock(mutex_);
    return number_;
  }
  void setBadgeNumber(std::int64_t number) override {
    std::unique_lock lock(mutex_);
    number_ = number;
    if (number == held_) {
      overtaken_.wait(lock, [this] { return overtakerDone_; });
    }
  }
  void overtakerDone() {
    std::lock_guard lock(mutex_);
    overtakerDone_ = true;
    overtaken_.notify_all();
  }

 private:
  const std::int64_t held_;
  mutable std::mutex mutex_;
  std::condition_variable overtaken_;
  std::int64_t number_ = 0;
  bool overtakerDone_ = false;
};

class AppThreadsTest : public QObject {
  Q_OBJECT

 private slots:
  // A signal sent by another thread reaches the event loop as received(), and pending() tells it.
  void signal_from_another_thread_reaches_the_event_loop() {
    TerminationSignals watcher;
    QSignalSpy received(&watcher, &TerminationSignals::received);
    std::thread([] { ::kill(::getpid(), SIGTERM); }).join();
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), SIGTERM);
    QCOMPARE(TerminationSignals::pending(), SIGTERM);
  }

  // Signals from several threads at once: the first one is the pending one, and the loop hears of them.
  void signals_from_many_threads_at_once_are_heard() {
    TerminationSignals watcher;
    QSignalSpy received(&watcher, &TerminationSignals::received);
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
      senders.emplace_back([i] { ::kill(::getpid(), i % 2 == 0 ? SIGINT : SIGTERM); });
    }
    for (std::thread& sender : senders) {
      sender.join();
    }
    QTRY_VERIFY(received.count() >= 1);
    const int first = TerminationSignals::pending();
    QVERIFY(first == SIGINT || first == SIGTERM);
    // Any signal still on its way is handled before the default actions come back.
    QTest::qWait(100);
  }

  // A deadline that ends within its grace leaves the process running, its watcher thread ended.
  void deadline_ended_in_time_lets_the_process_live() {
    TerminationSignals watcher;
    QSignalSpy received(&watcher, &TerminationSignals::received);
    for (int round = 0; round < 5; ++round) {
      const TerminationSignals::Deadline deadline(std::chrono::seconds(30));
      if (round == 2) {
        ::kill(::getpid(), SIGINT);
        QTest::qWait(60);
      }
    }
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(TerminationSignals::pending(), SIGINT);
  }

  // Numbers set from worker threads are kept, and the last one kept is what the window title and the bus
  // show once the event loop has caught up.
  void badge_set_from_workers_ends_on_the_kept_number() {
    test::TempDir folder;
    test::RecordingLog log;
    FileIconBadge kept(PrivateFolder(folder.path()), log);
    LauncherEntryBadge badge(kept, QDBusConnection::sessionBus());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    LauncherObserver observer;
    {
      QDBusConnection observerBus =
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("observer"));
      QVERIFY(observerBus.connect(QString(), QString(), LauncherEntryBadge::kInterface,
                                  QStringLiteral("Update"), &observer, SLOT(update(QString, QVariantMap))));
      QWidget window;
      showBadgeInWindowTitle(badge, window, QStringLiteral("Farrowcast"));

      std::vector<std::thread> workers;
      for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&badge, worker] {
          for (int step = 1; step <= 25; ++step) {
            badge.setBadgeNumber(worker * 100 + step);
          }
        });
      }
      for (std::thread& worker : workers) {
        worker.join();
      }
      const std::int64_t last = kept.badgeNumber();
      QVERIFY(last % 100 == 25);
      QTRY_COMPARE(window.windowTitle(), QStringLiteral("Farrowcast (%1)").arg(last));
      QTRY_VERIFY(!observer.counts.isEmpty() && observer.counts.last() == last);
      QCOMPARE(FileIconBadge(PrivateFolder(folder.path()), log).badgeNumber(), last);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
  }

  // A change kept first but handed to the event loop last does not undo the one kept after it.
  void badge_shows_the_number_kept_last_whatever_order_changes_arrive_in() {
    OvertakenBadge kept(5);
    LauncherEntryBadge badge(kept, QDBusConnection::sessionBus());
    QWidget window;
    showBadgeInWindowTitle(badge, window, QStringLiteral("Farrowcast"));
    std::thread first([&badge] { badge.setBadgeNumber(5); });
    QTRY_COMPARE(kept.badgeNumber(), std::int64_t{5});
    std::thread([&badge] { badge.setBadgeNumber(7); }).join();
    kept.overtakerDone();
    first.join();
    QCOMPARE(kept.badgeNumber(), std::int64_t{7});
    QTest::qWait(50);
    QCOMPARE(window.windowTitle(), QStringLiteral("Farrowcast (7)"));
  }

  // Payloads handed over by several senders at once, each from its own thread, each arrive once and are
  // each confirmed.
  void payloads_from_senders_at_once_each_arrive_once() {
    test::TempDir runtime;
    const QString folder = QString::fromStdString((runtime.path() / InstanceChannel::kFolderName).string());
    InstanceChannel channel(folder);
    std::multiset<int> arrived;
    channel.setNotifyHandler(
        [&arrived](const nlohmann::json& payload) { arrived.insert(payload["n"].get<int>()); });
    QCOMPARE(channel.claim(), InstanceChannel::Claim::Listening);

    constexpr int kSenders = 8;
    std::vector<InstanceChannel::Delivery> answers(kSenders);
    std::vector<std::thread> senders;
    for (int n = 0; n < kSenders; ++n) {
      senders.emplace_back([&answers, &folder, n] {
        answers[static_cast<std::size_t>(n)] = InstanceChannel::send(folder, {{"notify", {{"n", n}}}});
      });
    }
    QTRY_COMPARE(arrived.size(), std::size_t{kSenders});
    for (std::thread& sender : senders) {
      sender.join();
    }
    for (int n = 0; n < kSenders; ++n) {
      QCOMPARE(arrived.count(n), std::size_t{1});
      const auto& answer = answers[static_cast<std::size_t>(n)];
      QVERIFY2(answer.outcome == InstanceChannel::Delivery::Outcome::Accepted, answer.reason.c_str());
    }
  }
};

}  // namespace farrowcast

QTEST_MAIN(farrowcast::AppThreadsTest)
#include "AppThreadsTest.moc"
