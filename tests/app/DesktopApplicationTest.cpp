/*
 * Drives DesktopApplication through a delegate that records every call, to check device-token
 * registration, payload delivery and state changes. Each registration goes through registerOnce,
 * which builds a fresh application over a data folder, asks once and then waits on the Qt event
 * loop for the answer. A second call over the same folder therefore stands for a later launch. The
 * cases cover these points: a token is made once, kept owner-only and handed back; text that is no
 * token is replaced; each failure brings its code and leaves no file; and nothing is answered once
 * the application is destroyed.
 */
#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/delegate/DesktopApplication.h"
#include "app/desktop/QtMainThread.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;
using Token = std::vector<std::uint8_t>;

// Keeps what the application object told its delegate.
class AnswerRecorder final : public ApplicationDelegate {
 public:
  void didRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                        std::span<const std::uint8_t> token) override {
    // The span is only a view, so its bytes are copied into an owned Token that can still be
    // compared after the call returns.
    tokens.emplace_back(token.begin(), token.end());
  }
  void didFailToRegisterForRemoteNotificationsWithError(Application&,
                                                        const RegistrationError& error) override {
    errors.push_back(error);
  }
  void didReceiveRemoteNotification(Application&, const nlohmann::json& payload) override {
    payloads.push_back(payload);
  }
  void applicationWillResignActive(Application&) override { states.emplace_back("resign"); }
  void applicationDidEnterBackground(Application&) override { states.emplace_back("background"); }
  void applicationWillEnterForeground(Application&) override { states.emplace_back("foreground"); }
  void applicationDidBecomeActive(Application&) override { states.emplace_back("active"); }
  void applicationWillTerminate(Application&) override { states.emplace_back("terminate"); }

  // A registration ends in either a token or an error, so both count, and a non-zero total is what
  // registerOnce waits for.
  std::size_t answers() const { return tokens.size() + errors.size(); }

  std::vector<Token> tokens;
  std::vector<RegistrationError> errors;
  std::vector<nlohmann::json> payloads;
  std::vector<std::string> states;
};

fs::path tokenFile(const fs::path& data) {
  // Tests reach the kept token file directly through this path so they can stat it, pre-fill it or
  // check that it is absent.
  return data / DesktopApplication::kFolderName / DesktopApplication::kTokenFileName;
}

// One launch's registration over the data folder; the answer as the delegate got it.
AnswerRecorder registerOnce(const fs::path& data, bool backendConfigured = true,
                            DesktopApplication::RandomBytes random = {}) {
  // Each call builds its own main thread and application, so only the files under data carry over
  // from one launch to the next.
  QtMainThread main;
  DesktopApplication application(main, data, backendConfigured, std::move(random));
  AnswerRecorder recorder;
  application.setDelegate(&recorder);
  application.registerForRemoteNotificationTypes(7);
  // An answer given inside the asking call is refused here: the empty recorder returned makes the
  // caller's count checks fail.
  if (recorder.answers() != 0) {
    qWarning("answered inside the asking call");
    return {};
  }
  // Waits up to 5000 ms while the event loop runs; on timeout the recorder goes back empty, so the
  // calling test fails on its counts.
  if (!QTest::qWaitFor([&] { return recorder.answers() != 0; }, 5000)) {
    qWarning("no answer");
  }
  return recorder;
}

}  // namespace

class DesktopApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void token_is_made_once_kept_owner_only_and_handed_back_on_every_launch() {
    test::TempDir data;
    const AnswerRecorder first = registerOnce(data.path());
    QCOMPARE(first.errors.size(), std::size_t{0});
    QCOMPARE(first.tokens.size(), std::size_t{1});
    QCOMPARE(first.tokens[0].size(), DesktopApplication::kTokenSize);
    QVERIFY(first.tokens[0] != Token(DesktopApplication::kTokenSize, 0));

    struct stat file {};
    // Only the permission bits are compared: 0600 gives read and write to the owner alone, and
    // 0700 on the folder lets only the owner enter it.
    QCOMPARE(::stat(tokenFile(data.path()).c_str(), &file), 0);
    QCOMPARE(file.st_mode & 0777, 0600u);
    QCOMPARE(::stat(tokenFile(data.path()).parent_path().c_str(), &file), 0);
    QCOMPARE(file.st_mode & 0777, 0700u);

    // A second launch over the same folder must read the kept token back rather than make a new
    // one.
    const AnswerRecorder second = registerOnce(data.path());
    QCOMPARE(second.tokens, first.tokens);
  }

  void two_devices_get_different_tokens() {
    test::TempDir one;
    test::TempDir other;
    // Two fresh data folders stand for two devices, each making its own token.
    QVERIFY(registerOnce(one.path()).tokens != registerOnce(other.path()).tokens);
  }

  void kept_text_that_is_no_token_is_replaced_data() {
    // Each row's bytes are written to the token file before the first launch, with the folder made
    // first so the write can succeed.
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("empty_file") << QByteArray();
    QTest::newRow("too_short") << QByteArray("0aff");
    QTest::newRow("not_hexadecimal") << QByteArray(64, 'z');
    QTest::newRow("upper_case_and_line_feed") << QByteArray(64, 'A').append('\n');
  }
  void kept_text_that_is_no_token_is_replaced() {
    QFETCH(QByteArray, kept);
    test::TempDir data;
    fs::create_directories(tokenFile(data.path()).parent_path());
    // Binary mode writes the bytes unchanged, including the last row's line feed.
    std::ofstream(tokenFile(data.path()), std::ios::binary).write(kept.constData(), kept.size());

    // The check is that the launch answers with one token and that the next launch hands back the
    // same one; the token is not compared with the kept bytes.
    const AnswerRecorder answer = registerOnce(data.path());
    QCOMPARE(answer.tokens.size(), std::size_t{1});
    QCOMPARE(registerOnce(data.path()).tokens, answer.tokens);
  }

  void failures_are_answered_with_their_code_and_nothing_is_kept_data() {
    QTest::addColumn<bool>("backendConfigured");
    QTest::addColumn<bool>("randomWorks");
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<long>("code");
    // Each row pairs one cause of failure with the code the delegate must receive, and only one
    // cause is set per row.
    QTest::newRow("build_without_backend_settings") << false << true << false << 1L;
    QTest::newRow("no_random_bytes") << true << false << false << 2L;
    QTest::newRow("data_folder_cannot_be_made") << true << true << true << 3L;
  }
  void failures_are_answered_with_their_code_and_nothing_is_kept() {
    QFETCH(bool, backendConfigured);
    QFETCH(bool, randomWorks);
    QFETCH(bool, folderBlocked);
    QFETCH(long, code);
    test::TempDir home;
    fs::path data = home.path() / "data";
    if (folderBlocked) {
      // A plain file where the data folder should be: not even root can make a folder inside it.
      std::ofstream(home.path() / "file") << "x";
      data = home.path() / "file" / "data";
    }
    // In the working rows RandomBytes stays empty, as in registerOnce's default; the failing row
    // gives a source that always reports false.
    DesktopApplication::RandomBytes random;
    if (!randomWorks) {
      random = [](std::span<std::uint8_t>) { return false; };
    }
    const AnswerRecorder answer = registerOnce(data, backendConfigured, random);
    QCOMPARE(answer.tokens.size(), std::size_t{0});
    QCOMPARE(answer.errors.size(), std::size_t{1});
    QCOMPARE(answer.errors[0].code, code);
    QVERIFY(!answer.errors[0].description.empty());
    // Whatever the cause, a failed registration must leave no token file behind.
    QVERIFY(!fs::exists(tokenFile(data)));
  }

  void delivered_payload_reaches_the_delegate_as_it_came() {
    QtMainThread main;
    test::TempDir data;
    DesktopApplication application(main, data.path(), true);
    AnswerRecorder recorder;
    application.setDelegate(&recorder);
    const auto payload =
        nlohmann::json::parse(R"({"aps":{"alert":"New episode","badge":2},"extra":[1,"x"]})");
    // No event loop runs between delivery and the check, so the payload must reach the delegate
    // within this call and compare equal as JSON.
    application.deliverRemoteNotification(payload);
    QCOMPARE(recorder.payloads.size(), std::size_t{1});
    QVERIFY(recorder.payloads[0] == payload);
  }

  void state_changes_reach_the_delegate_in_order() {
    QtMainThread main;
    test::TempDir data;
    DesktopApplication application(main, data.path(), true);
    application.setActive(true);  // no delegate yet: dropped
    AnswerRecorder recorder;
    application.setDelegate(&recorder);
    application.setActive(true);
    application.setActive(false);
    application.setActive(true);
    application.terminate();
    // Going inactive must give only resign, not background, and terminate gives only terminate.
    QCOMPARE(recorder.states, (std::vector<std::string>{"active", "resign", "active", "terminate"}));
  }

  void no_answer_after_the_application_is_gone() {
    QtMainThread main;
    test::TempDir data;
    AnswerRecorder recorder;
    {
      DesktopApplication application(main, data.path(), true);
      application.setDelegate(&recorder);
      // The application is destroyed right after asking, before any event is processed; the
      // recorder outlives it, and the 50 ms wait lets any queued answer arrive where it would be
      // counted.
      application.registerForRemoteNotificationTypes(7);
    }
    QTest::qWait(50);
    QCOMPARE(recorder.answers(), std::size_t{0});
  }
};

}  // namespace farrowcast

QTEST_GUILESS_MAIN(farrowcast::DesktopApplicationTest)
#include "DesktopApplicationTest.moc"
