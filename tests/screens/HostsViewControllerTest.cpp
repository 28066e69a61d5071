/*
 * Drives HostsViewController with an AppInformation built from a one-entry map and a
 * FakeOpenService, which reports which URL schemes can be opened and records the URLs it opens.
 * Each test shows the controller first, which loads its form, then finds widgets by object name.
 * The tests check the version label text, that the two host buttons open twitter profile URLs in
 * click order, and that titles with a blank or a per cent sign, or a missing twitter handler, open
 * nothing. The last test shows that a bare ViewController loads a view with no widgets in it.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/AppInformation.h"
#include "screens/HostsViewController.h"
#include "screens/ViewController.h"
#include "tests/qtsupport/FakeOpenService.h"

using farrowcast::AppInformation;
using farrowcast::HostsViewController;
using farrowcast::test::FakeOpenService;

namespace {

// Only the CFBundleVersion key is set. std::less<> lets the map be searched with string views
// without building a std::string.
AppInformation withVersion(const char* version) {
  return AppInformation(std::map<std::string, std::string, std::less<>>{{"CFBundleVersion", version}});
}

}  // namespace

// The hosts screen from its form: the version label and the profile buttons, with the desktop's handlers
// stood in for.
class HostsViewControllerTest final : public QObject {
  Q_OBJECT

 private slots:
  void version_label_shows_the_build_version_character_for_character_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("plain") << "1.2";
    QTest::newRow("trailing_zero_kept") << "1.20";
    // Spaces at both ends and non-ASCII characters must survive, so the label can do no trimming
    // or reformatting.
    QTest::newRow("odd_characters_kept") << " 0.1.0-β+%@ ";
  }

  void version_label_shows_the_build_version_character_for_character() {
    QFETCH(QString, version);
    const AppInformation information = withVersion(version.toUtf8().constData());
    FakeOpenService desktop({"twitter"});
    HostsViewController hosts(information, desktop);
    // Before show() the view is not loaded, so versionLabel() has nothing to return yet.
    QVERIFY(hosts.versionLabel() == nullptr);
    hosts.show();
    QVERIFY(hosts.isViewLoaded());
    auto* label = hosts.findChild<QLabel*>("versionLabel");
    QVERIFY(label != nullptr);
    // The text is "Version " followed by the version, and screen readers get the same string.
    QCOMPARE(label->text(), "Version " + version);
    QCOMPARE(label->accessibleName(), label->text());
  }

  void host_buttons_open_their_profiles() {
    const AppInformation information = withVersion("1.2");
    FakeOpenService desktop({"twitter"});
    HostsViewController hosts(information, desktop);
    hosts.show();
    auto* first = hosts.findChild<QPushButton*>("firstHostButton");
    auto* second = hosts.findChild<QPushButton*>("secondHostButton");
    QVERIFY(first != nullptr && second != nullptr);
    // Different titles keep the two expected URLs apart, so the order check below means something.
    QVERIFY(first->text() != second->text());
    QTest::mouseClick(first, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    // Opened URLs are recorded in click order, first button then second.
    QCOMPARE(desktop.opened(), (QList<QUrl>{QUrl("twitter://user?screen_name=" + first->text()),
                                            QUrl("twitter://user?screen_name=" + second->text())}));
    QCOMPARE(desktop.opened().front().toString(), "twitter://user?screen_name=" + first->text());
  }

  void profile_opens_only_for_a_valid_address_with_a_handler_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<QString>("opened");
    QTest::newRow("letters_digits_underscores")
        << "Host_2024" << QStringList{"twitter"} << "twitter://user?screen_name=Host_2024";
    // A blank or a per cent sign in the title opens nothing. So does a service that can open only
    // https, which leaves the twitter scheme without a handler.
    QTest::newRow("title_with_blank_opens_nothing") << "marlune ines" << QStringList{"twitter"} << "";
    QTest::newRow("title_with_per_cent_opens_nothing") << "50%" << QStringList{"twitter"} << "";
    QTest::newRow("no_handler_opens_nothing") << "marlune_ines" << QStringList{"https"} << "";
  }

  void profile_opens_only_for_a_valid_address_with_a_handler() {
    QFETCH(QString, title);
    QFETCH(QStringList, schemes);
    QFETCH(QString, opened);
    const AppInformation information = withVersion("1.2");
    FakeOpenService desktop(QSet<QString>(schemes.begin(), schemes.end()));
    HostsViewController hosts(information, desktop);
    hosts.show();
    auto* button = hosts.findChild<QPushButton*>("firstHostButton");
    button->setText(title);  // the title as shown at the touch
    QTest::mouseClick(button, Qt::LeftButton);
    // An empty expected URL means the click must open nothing at all.
    if (opened.isEmpty()) {
      QVERIFY(desktop.opened().isEmpty());
    } else {
      QCOMPARE(desktop.opened().size(), 1);
      QCOMPARE(desktop.opened().front().toString(), opened);
    }
  }

  void bare_view_controller_loads_an_empty_view() {
    farrowcast::ViewController screen;
    screen.show();
    QVERIFY(screen.isViewLoaded());
    // Passes if the screen has no children, or if none of its children are widgets.
    QVERIFY(screen.children().isEmpty() || screen.findChildren<QWidget*>().isEmpty());
  }
};

QTEST_MAIN(HostsViewControllerTest)
#include "HostsViewControllerTest.moc"
