/*
 * Checks that the app's data, config and cache folders are the XDG homes from the environment,
 * each with "Farrowcast" appended and no organisation folder in between.
 */
#include <QCoreApplication>
#include <QTest>

#include <cstdlib>

#include "app/launch/AppFolders.h"

namespace farrowcast {

class AppFoldersTest : public QObject {
  Q_OBJECT

 private slots:
  void folders_are_the_xdg_homes_with_farrowcast_and_no_organisation_level() {
    QCoreApplication::setApplicationName("Farrowcast");
    // An empty organisation name keeps an organisation level out of the paths, so each expected
    // path is home/Farrowcast.
    QCoreApplication::setOrganizationName(QString());
    ::setenv("XDG_DATA_HOME", "/tmp/farrowcast-folders/data", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/farrowcast-folders/config", 1);
    ::setenv("XDG_CACHE_HOME", "/tmp/farrowcast-folders/cache", 1);
    // The variables were set just before with overwrite on, so the result does not depend on the
    // environment the test runs in.
    const AppFolders folders = AppFolders::fromStandardPaths();
    QCOMPARE(folders.data, std::filesystem::path("/tmp/farrowcast-folders/data/Farrowcast"));
    QCOMPARE(folders.config, std::filesystem::path("/tmp/farrowcast-folders/config/Farrowcast"));
    QCOMPARE(folders.cache, std::filesystem::path("/tmp/farrowcast-folders/cache/Farrowcast"));
  }
};

}  // namespace farrowcast

QTEST_GUILESS_MAIN(farrowcast::AppFoldersTest)
#include "AppFoldersTest.moc"
