/*
 * Checks QtMainThread's post and postAfter. Each task must run later on the thread of the
 * QCoreApplication, never inside the posting call, and in post order or in delay order. This holds
 * whether the task is posted from the main thread or from a worker. Tasks still pending, or whose
 * timer has started, must never run once the object is destroyed. fromThread runs the posting code
 * either directly or on a std::thread that it joins before returning.
 */
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/desktop/QtMainThread.h"

namespace farrowcast {

using namespace std::chrono_literals;

class QtMainThreadTest : public QObject {
  Q_OBJECT

 private:
  // Posts through the main thread object from the calling thread or from a worker thread.
  static void fromThread(bool worker, const std::function<void()>& poster) {
    if (!worker) {
      poster();
      return;
    }
    // Joined before returning, so every post has been made before the test checks anything.
    std::thread thread(poster);
    thread.join();
  }

 private slots:
  void posted_tasks_run_later_on_the_main_thread_in_order_data() {
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("posted_on_the_main_thread") << false;
    QTest::newRow("posted_from_a_worker_thread") << true;
  }
  void posted_tasks_run_later_on_the_main_thread_in_order() {
    QFETCH(bool, fromWorker);
    QtMainThread main;
    std::vector<int> order;
    std::vector<QThread*> threads;
    fromThread(fromWorker, [&] {
      for (int i = 0; i < 3; ++i) {
        main.post([&, i] {
          order.push_back(i);
          threads.push_back(QThread::currentThread());
        });
      }
    });
    QVERIFY(order.empty());  // never run inside post
    // QTRY_COMPARE spins the event loop until all three tasks have run or its timeout passes.
    QTRY_COMPARE(order.size(), std::size_t{3});
    QCOMPARE(order, (std::vector<int>{0, 1, 2}));
    for (QThread* thread : threads) {
      QCOMPARE(thread, QCoreApplication::instance()->thread());
    }
  }

  void delayed_task_waits_for_its_delay_on_the_main_thread_data() {
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("posted_on_the_main_thread") << false;
    QTest::newRow("posted_from_a_worker_thread") << true;
  }
  void delayed_task_waits_for_its_delay_on_the_main_thread() {
    QFETCH(bool, fromWorker);
    QtMainThread main;
    QElapsedTimer clock;
    clock.start();
    qint64 ranAfter = -1;
    QThread* ranOn = nullptr;
    fromThread(fromWorker, [&] {
      main.postAfter(120ms, [&] {
        ranAfter = clock.elapsed();
        ranOn = QThread::currentThread();
      });
    });
    QTRY_VERIFY(ranAfter >= 0);
    // The clock starts before posting, so any run earlier than 120 ms would mean the delay was cut
    // short.
    QVERIFY2(ranAfter >= 120, qPrintable(QString::number(ranAfter)));
    QCOMPARE(ranOn, QCoreApplication::instance()->thread());
  }

  void shorter_delay_runs_first() {
    QtMainThread main;
    std::vector<int> order;
    // Posted in reverse order on purpose: the plain post runs first (0), then the 10 ms task (1),
    // then the 150 ms task (2).
    main.postAfter(150ms, [&] { order.push_back(2); });
    main.postAfter(10ms, [&] { order.push_back(1); });
    main.post([&] { order.push_back(0); });
    QTRY_COMPARE(order.size(), std::size_t{3});
    QCOMPARE(order, (std::vector<int>{0, 1, 2}));
  }

  void tasks_pending_at_destruction_never_run() {
    // A shared counter, so the lambdas hold valid captures even if they did run after the scope
    // ends.
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
      QtMainThread main;
      main.post([ran] { ++*ran; });
      main.postAfter(20ms, [ran] { ++*ran; });
    }
    // 100 ms is well past the 20 ms delay, so a leaked task would have had time to run.
    QTest::qWait(100);
    QCOMPARE(ran->load(), 0);
  }

  void delay_started_before_destruction_never_fires_after_it() {
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
      QtMainThread main;
      main.postAfter(50ms, [ran] { ++*ran; });
      QTest::qWait(10);  // the timer is now running on the main thread
    }
    // 120 ms is well past the 50 ms delay that had already started.
    QTest::qWait(120);
    QCOMPARE(ran->load(), 0);
  }
};

}  // namespace farrowcast

QTEST_GUILESS_MAIN(farrowcast::QtMainThreadTest)
#include "QtMainThreadTest.moc"
