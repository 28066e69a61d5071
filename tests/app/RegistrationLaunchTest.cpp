/*
 * Runs the app's process against DevServer, a backend emulator that also serves the demo show's
 * feed, with backend settings passed through backendOf. The first test launches twice over one
 * home folder. It waits each time until the backend has seen exactly that many requests and the
 * installation record is stored, then checks that a create and then an update were sent, each
 * signed correctly, and that the stored device token matches what was sent. The second test
 * launches without the settings. It expects one logged failure, no backend folder and no requests.
 */
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/app/AppProcess.h"
#include "tests/support/DevServer.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::AppProcess;
using test::DevServer;

fs::path demoShow() {
  // The demo show's resources, found relative to the test's source folder.
  return fs::path(QT_TESTCASE_SOURCEDIR) / ".." / ".." / "resources" / "demo";
}

QMap<QString, QString> backendOf(const DevServer& server) {
  // Given to AppProcess as its third argument; the first test passes it and the second test omits
  // it.
  return {{"FARROWCAST_TEST_BACKEND", QString::fromStdString(server.backendUrl())},
          {"FARROWCAST_TEST_CA", QString::fromStdString(server.caFile().string())},
          {"FARROWCAST_TEST_APP_ID", DevServer::kDemoApplicationId},
          {"FARROWCAST_TEST_CLIENT_KEY", DevServer::kDemoClientKey},
          {"FARROWCAST_TEST_BASE_DELAY_MS", "20"}};
}

std::size_t requestCount(const DevServer& server) {
  // Requests that are absent count as zero.
  return server.requests().value_or(json::array()).size();
}

// Whether the installation record kept on the device carries the identifier the backend gave it: the save
// has finished, reply merged and record stored.
bool storedWithIdentifier(const fs::path& home) {
  std::ifstream stored(home / "data" / "Farrowcast" / "backend" / "installation.json");
  std::stringstream text;
  text << stored.rdbuf();
  // A plain text search for the key without parsing. A missing file gives empty text and so false.
  return text.str().find("\"objectId\"") != std::string::npos;
}

}  // namespace

// Launches of the app's process against the backend emulator, over one data folder as one device keeps it.
class RegistrationLaunchTest : public QObject {
  Q_OBJECT

 private slots:
  void first_launch_creates_the_installation_and_the_second_updates_it() {
    std::string error;
    DevServer::Options options;
    options.root = demoShow();
    auto server = DevServer::start(options, error);
    QVERIFY2(server, error.c_str());
    const QString feed = QString::fromStdString(server->showUrl() + "farrowcast.xml");
    test::TempDir home;

    // The same home is used for both launches, so the second finds the record the first stored.
    for (std::size_t launch = 1; launch <= 2; ++launch) {
      AppProcess app(feed, home.path(), backendOf(*server));
      app.start({});
      QVERIFY(app.waitForWindow());
      // Waits up to 60 s until the count equals this launch's number (1, then 2) and the record
      // holds its identifier, then sends SIGTERM, so the save is not cut short.
      QVERIFY2(
          QTest::qWaitFor(
              [&] { return requestCount(*server) == launch && storedWithIdentifier(home.path()); }, 60000),
          qPrintable(QString("launch %1").arg(launch)));
      app.signal(SIGTERM);
      QCOMPARE(app.finish(), 0);
    }

    const json sent = server->requests().value_or(json::array());
    QCOMPARE(sent.size(), std::size_t{2});
    QCOMPARE(sent[0]["path"].get<std::string>(), std::string("/2/create"));
    QCOMPARE(sent[1]["path"].get<std::string>(), std::string("/2/update"));
    for (const json& request : sent) {
      QVERIFY2(request["signatureOk"].get<bool>(), request.dump().c_str());
    }
    const json& created = sent[0]["body"]["data"];
    std::ifstream kept(home.path() / "data" / "Farrowcast" / "notifications" / "device-token");
    std::stringstream token;
    token << kept.rdbuf();
    // The kept file must equal the sent token exactly, with no trailing line feed.
    QCOMPARE(created["deviceToken"].get<std::string>(), token.str());
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromStdString(token.str())).hasMatch());
    QVERIFY(created["channels"] == json::array({"marlune"}));
    // The update carries the identifier that the create reply stored.
    QVERIFY(sent[1]["body"]["data"].contains("objectId"));
  }

  void build_without_backend_settings_logs_one_failure_and_keeps_no_installation() {
    std::string error;
    DevServer::Options options;
    options.root = demoShow();
    auto server = DevServer::start(options, error);
    QVERIFY2(server, error.c_str());
    test::TempDir home;

    // Without backendOf, the process gets no backend settings.
    AppProcess app(QString::fromStdString(server->showUrl() + "farrowcast.xml"), home.path());
    app.start({});
    QVERIFY(app.waitForWindow());
    QTest::qWait(200);  // the registration answer is queued behind the window
    app.signal(SIGTERM);
    QCOMPARE(app.finish(), 0);

    const QString errors = QString::fromUtf8(app.errors());
    // Exactly one failure line is logged for the whole launch.
    QCOMPARE(errors.count("application:didFailToRegisterForRemoteNotificationsWithError: "), 1);
    QVERIFY(!fs::exists(home.path() / "data" / "Farrowcast" / "backend"));
    QCOMPARE(requestCount(*server), std::size_t{0});
  }
};

}  // namespace farrowcast

QTEST_GUILESS_MAIN(farrowcast::RegistrationLaunchTest)
#include "RegistrationLaunchTest.moc"
