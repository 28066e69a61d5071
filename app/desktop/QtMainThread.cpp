/*
 * Runs tasks on the Qt main thread by queuing each one as an invocation on a context object owned
 * here. A delayed task is first queued the same way, and only then starts its timer on the main
 * thread.
 */
#include "app/desktop/QtMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace farrowcast {

QtMainThread::QtMainThread() : context_(std::make_unique<QObject>()) {
  Q_ASSERT(QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread());
}

QtMainThread::~QtMainThread() = default;

void QtMainThread::post(Task task) {
  QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

void QtMainThread::postAfter(std::chrono::milliseconds delay, Task task) {
  QObject* context = context_.get();
  post([context, delay, task = std::move(task)]() mutable {
    // The timer takes context as its receiver, so destroying this object also cancels a delay that
    // has not yet fired.
    QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(task));
  });
}

}  // namespace farrowcast
