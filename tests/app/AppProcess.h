/*
 * Runs the launch driver as a child process with its XDG folders under one home, a test feed
 * address and the offscreen platform. The test can then wait for the window, send signals and read
 * how the process ended. The destructor ends any run the test left going.
 */
#pragma once

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <signal.h>

#include <filesystem>

namespace farrowcast::test {

// One run of the app's process with its own XDG folders.
class AppProcess final {
 public:
  // The backend settings, when given, as FARROWCAST_TEST_* variables (see LaunchDriver.cpp).
  AppProcess(const QString& feedAddress, const std::filesystem::path& home,
             const QMap<QString, QString>& backend = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Backend settings go in first, so the fixed variables below win over any of the same name.
    for (auto it = backend.begin(); it != backend.end(); ++it) {
      environment.insert(it.key(), it.value());
    }
    environment.insert("FARROWCAST_TEST_FEED", feedAddress);
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
    // Offscreen lets the app paint its window without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(environment);
  }
  ~AppProcess() {
    // A run still going is killed and reaped, so no app process outlives the test.
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  void start(const QStringList& arguments) { process_.start(FARROWCAST_LAUNCH_DRIVER_PATH, arguments); }
  bool waitForWindow() {
    // Each poll drains standard output, so it is kept in output_ and "window painted" is found
    // even when it arrives across reads; the wait gives false after 60 s.
    return QTest::qWaitFor(
        [this] { return output_.append(process_.readAllStandardOutput()).contains("window painted"); },
        60000);
  }
  pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
  void signal(int signalNumber) { ::kill(pid(), signalNumber); }
  // The exit status, or -1 when it crashed or did not end in time.
  int finish(int timeoutMs = 60000) {
    // A crash and a timeout both give -1, which tells them apart from any exit code.
    if (!process_.waitForFinished(timeoutMs) || process_.exitStatus() != QProcess::NormalExit) {
      return -1;
    }
    return process_.exitCode();
  }
  QByteArray errors() { return process_.readAllStandardError(); }

 private:
  QProcess process_;
  QByteArray output_;
};

}  // namespace farrowcast::test
