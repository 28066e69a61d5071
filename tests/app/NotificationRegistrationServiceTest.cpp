/*
 * Drives NotificationRegistrationService in process. registerOnce builds a QtMainThread, the
 * service and an AnswerRecorder delegate, asks for registration and then spins the event loop
 * until an answer arrives. The answer must come later through the event loop, never inside the
 * asking call. Calling registerOnce twice over the same data folder stands for two launches on one
 * device. The tests check the token file and its permissions, the replacement of stored text that
 * is not a token, one error with its code for each kind of failure, the direct delivery of
 * payloads, and that no answer comes once the service is gone.
 */
#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <vector>

#include "app/NotificationRegistrationService.h"
#include "tests/support/TempDir.h"
#include "ui/QtMainThread.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;
using Token = std::vector<std::uint8_t>;

// Keeps what the service answered.
class AnswerRecorder final : public ApplicationDelegate {
 public:
  void didRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                        std::span<const std::uint8_t> token) override {
    // Copies the bytes, because the span is only valid during the call.
    tokens.emplace_back(token.begin(), token.end());
  }
  void didFailToRegisterForRemoteNotificationsWithError(Application&,
                                                        const RegistrationError& error) override {
    errors.push_back(error);
  }
  void didReceiveRemoteNotification(Application&, const nlohmann::json& payload) override {
    payloads.push_back(payload);
  }
  void applicationWillResignActive(Application&) override {}
  void applicationDidEnterBackground(Application&) override {}
  void applicationWillEnterForeground(Application&) override {}
  void applicationDidBecomeActive(Application&) override {}
  void applicationWillTerminate(Application&) override {}

  // registerOnce waits until this is nonzero. Whether success or failure, one answer counts once.
  std::size_t answers() const { return tokens.size() + errors.size(); }

  std::vector<Token> tokens;
  std::vector<RegistrationError> errors;
  std::vector<nlohmann::json> payloads;
};

fs::path tokenFile(const fs::path& data) {
  return data / NotificationRegistrationService::kFolderName /
         NotificationRegistrationService::kTokenFileName;
}

// One launch's registration over the data folder; the answer as the delegate got it.
AnswerRecorder registerOnce(const fs::path& data, bool backendConfigured = true,
                            NotificationRegistrationService::RandomBytes random = {}) {
  QtMainThread main;
  NotificationRegistrationService service(main, data, backendConfigured, std::move(random));
  AnswerRecorder recorder;
  service.setDelegate(&recorder);
  service.registerForRemoteNotificationTypes(7);
  // An answer given during the call itself is treated as a failure. The empty recorder returned
  // makes the caller's counts fail.
  if (recorder.answers() != 0) {
    qWarning("answered inside the asking call");
    return {};
  }
  // Waits up to 5 s. On timeout the recorder comes back with no answers and a warning is printed.
  if (!QTest::qWaitFor([&] { return recorder.answers() != 0; }, 5000)) {
    qWarning("no answer");
  }
  return recorder;
}

}  // namespace

class NotificationRegistrationServiceTest : public QObject {
  Q_OBJECT

 private slots:
  void token_is_made_once_kept_owner_only_and_handed_back_on_every_launch() {
    test::TempDir data;
    const AnswerRecorder first = registerOnce(data.path());
    QCOMPARE(first.errors.size(), std::size_t{0});
    QCOMPARE(first.tokens.size(), std::size_t{1});
    QCOMPARE(first.tokens[0].size(), NotificationRegistrationService::kTokenSize);
    QVERIFY(first.tokens[0] != Token(NotificationRegistrationService::kTokenSize, 0));

    struct stat file {};
    QCOMPARE(::stat(tokenFile(data.path()).c_str(), &file), 0);
    // Masking with 0777 keeps only the permission bits: the file must be owner read/write only,
    // and its folder owner-only.
    QCOMPARE(file.st_mode & 0777, 0600u);
    QCOMPARE(::stat(tokenFile(data.path()).parent_path().c_str(), &file), 0);
    QCOMPARE(file.st_mode & 0777, 0700u);

    const AnswerRecorder second = registerOnce(data.path());
    // The second launch over the same folder hands back the same stored token and does not make a
    // new one.
    QCOMPARE(second.tokens, first.tokens);
  }

  void two_devices_get_different_tokens() {
    test::TempDir one;
    test::TempDir other;
    // Separate data folders stand for separate devices.
    QVERIFY(registerOnce(one.path()).tokens != registerOnce(other.path()).tokens);
  }

  void kept_text_that_is_no_token_is_replaced_data() {
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("empty_file") << QByteArray();
    QTest::newRow("too_short") << QByteArray("0aff");
    QTest::newRow("not_hexadecimal") << QByteArray(64, 'z');
    // Together with the other rows, this shows that uppercase hex and a trailing line feed both
    // count as no token, just as an empty file, short text and non-hex text do.
    QTest::newRow("upper_case_and_line_feed") << QByteArray(64, 'A').append('\n');
  }
  void kept_text_that_is_no_token_is_replaced() {
    QFETCH(QByteArray, kept);
    test::TempDir data;
    fs::create_directories(tokenFile(data.path()).parent_path());
    std::ofstream(tokenFile(data.path()), std::ios::binary).write(kept.constData(), kept.size());

    const AnswerRecorder answer = registerOnce(data.path());
    QCOMPARE(answer.tokens.size(), std::size_t{1});
    // The replacement is stored, so the next launch returns it unchanged.
    QCOMPARE(registerOnce(data.path()).tokens, answer.tokens);
  }

  void failures_are_answered_with_their_code_and_nothing_is_kept_data() {
    QTest::addColumn<bool>("backendConfigured");
    QTest::addColumn<bool>("randomWorks");
    QTest::addColumn<bool>("folderBlocked");
    QTest::addColumn<long>("code");
    // Each row breaks one condition, and the codes are 1, 2 and 3 in that order.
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
      // The data folder's parent is a plain file, so the service cannot create the folder.
      data = home.path() / "file" / "data";
    }
    // Left empty in the other rows, as registerOnce's default is; with an empty source,
    // registration succeeds elsewhere in these tests.
    NotificationRegistrationService::RandomBytes random;
    if (!randomWorks) {
      // A source that reports failure on every call.
      random = [](std::span<std::uint8_t>) { return false; };
    }
    const AnswerRecorder answer = registerOnce(data, backendConfigured, random);
    QCOMPARE(answer.tokens.size(), std::size_t{0});
    QCOMPARE(answer.errors.size(), std::size_t{1});
    QCOMPARE(answer.errors[0].code, code);
    QVERIFY(!answer.errors[0].description.empty());
    // No failure leaves a token file behind.
    QVERIFY(!fs::exists(tokenFile(data)));
  }

  void delivered_payload_reaches_the_delegate_as_it_came() {
    QtMainThread main;
    test::TempDir data;
    NotificationRegistrationService service(main, data.path(), true);
    AnswerRecorder recorder;
    service.setDelegate(&recorder);
    const auto payload =
        nlohmann::json::parse(R"({"aps":{"alert":"New episode","badge":2},"extra":[1,"x"]})");
    service.deliverRemoteNotification(payload);
    // Checked right after the call, without waiting, so the payload is delivered inside
    // deliverRemoteNotification itself.
    QCOMPARE(recorder.payloads.size(), std::size_t{1});
    QVERIFY(recorder.payloads[0] == payload);
  }

  void no_answer_after_the_service_is_gone() {
    QtMainThread main;
    test::TempDir data;
    // The recorder is declared outside the block, so it outlives the service and is still there to
    // be checked.
    AnswerRecorder recorder;
    {
      NotificationRegistrationService service(main, data.path(), true);
      service.setDelegate(&recorder);
      service.registerForRemoteNotificationTypes(7);
    }
    // The service is destroyed before the event loop runs, and 50 ms of waiting must still bring
    // no answer.
    QTest::qWait(50);
    QCOMPARE(recorder.answers(), std::size_t{0});
  }
};

}  // namespace farrowcast

QTEST_GUILESS_MAIN(farrowcast::NotificationRegistrationServiceTest)
#include "NotificationRegistrationServiceTest.moc"
