/*
 * Checks that WindowGeometry keeps a window's position, size and maximized state in a file named
 * WindowGeometry::kFileName inside a given folder, and puts them back on a later widget, falling
 * back to a given default size. Each test makes its own TempDir, so no run sees another's file.
 * The data-driven pair plants a damaged or unusual file through a Plant callback. It then requires
 * restore to give the default size, save to leave a regular file in place of whatever was there,
 * and the next restore to read back what was saved.
 */
#include <QTest>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/launch/WindowGeometry.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace farrowcast {
namespace {

namespace fs = std::filesystem;

// The offscreen platform's one screen is 800×600: kept sizes below fit it.
const QSize kDefaultSize(420, 560);
// One whole, valid file: a header line, then x, y, width, height and state. Several damaged rows
// are cut from it; dropping its last byte, for example, leaves every field but no final line feed.
const std::string kWhole = "farrowcast window 1\n130 90 500 410 normal\n";

using test::readBytes;
using test::writeBytes;

// How a test plants a kept file: in the folder, where the app's file goes; beside it, a file a link may
// point at.
using Plant = std::function<void(const fs::path& file, const fs::path& outside)>;

}  // namespace
}  // namespace farrowcast

// Lets a Plant travel through QTest::addColumn and QFETCH, which take only types registered with
// the meta-type system.
Q_DECLARE_METATYPE(farrowcast::Plant)

namespace farrowcast {

class WindowGeometryTest : public QObject {
  Q_OBJECT

 private slots:
  void kept_geometry_comes_back_in_the_next_launch() {
    test::TempDir home;
    const fs::path config = home.path() / "config" / "Farrowcast";
    {
      QWidget window;
      window.setGeometry(130, 90, 500, 410);
      window.show();
      QVERIFY(WindowGeometry(config).save(window));
    }
    QWidget next;
    WindowGeometry(config).restore(next, kDefaultSize);
    QCOMPARE(next.size(), QSize(500, 410));
    QCOMPARE(next.geometry().topLeft(), QPoint(130, 90));
    // Only the user reads or changes it; preferences stay in backups.
    struct stat info {};
    QCOMPARE(::stat((config / WindowGeometry::kFileName).c_str(), &info), 0);
    // 0600: owner read and write, no bits at all for group or others.
    QCOMPARE(info.st_mode & 0777, 0600u);
    // Saving must not mark the config folder as a cache directory.
    QVERIFY(!fs::exists(config / "CACHEDIR.TAG"));
  }

  void maximized_window_comes_back_maximized() {
    test::TempDir home;
    // Written straight into the folder without calling save, so restore alone must turn the word
    // maximized into the window state.
    writeBytes(home.path() / WindowGeometry::kFileName, "farrowcast window 1\n40 30 500 410 maximized\n");
    QWidget window;
    WindowGeometry(home.path()).restore(window, kDefaultSize);
    QVERIFY(window.windowState() & Qt::WindowMaximized);
  }

  // A kept geometry whose screen is gone keeps its size; the window manager places it.
  void geometry_off_every_screen_keeps_its_size() {
    test::TempDir home;
    writeBytes(home.path() / WindowGeometry::kFileName, "farrowcast window 1\n90000 -90000 500 410 normal\n");
    QWidget window;
    WindowGeometry(home.path()).restore(window, kDefaultSize);
    QCOMPARE(window.size(), QSize(500, 410));
    // Only x is checked, against the 800-pixel width of the offscreen screen, instead of the kept
    // 90000.
    QVERIFY(window.pos().x() < 800);
  }

  void damaged_file_gives_the_default_size_data() {
    QTest::addColumn<Plant>("plant");
    const auto text = [](std::string bytes) -> Plant {
      return [bytes](const fs::path& file, const fs::path&) { writeBytes(file, bytes); };
    };
    // No file at all.
    QTest::newRow("nothing_kept") << Plant([](const fs::path&, const fs::path&) {});
    // Each size is close to the largest 32-bit int, far past the screen.
    QTest::newRow("huge") << text("farrowcast window 1\n0 0 2147483000 2147483000 normal\n");
    // A width of twenty digits, beyond the range of any int.
    QTest::newRow("past_int") << text("farrowcast window 1\n0 0 99999999999999999999 500 normal\n");
    QTest::newRow("larger_than_the_screen") << text("farrowcast window 1\n0 0 5000 4000 normal\n");
    QTest::newRow("negative") << text("farrowcast window 1\n0 0 -500 -410 normal\n");
    // Zero width and height.
    QTest::newRow("empty_size") << text("farrowcast window 1\n10 10 0 0 normal\n");
    QTest::newRow("too_small") << text("farrowcast window 1\n10 10 180 129 normal\n");
    QTest::newRow("cut_short") << text(kWhole.substr(0, kWhole.size() - 9));
    QTest::newRow("cut_in_a_number") << text(kWhole.substr(0, kWhole.find("410") + 2));
    QTest::newRow("cut_before_the_line_feed") << text(kWhole.substr(0, kWhole.size() - 1));
    QTest::newRow("extra_field") << text("farrowcast window 1\n130 90 500 410 normal 7\n");
    QTest::newRow("unknown_state") << text("farrowcast window 1\n130 90 500 410 minimized\n");
    // 300 bytes of 0xff, which is not text.
    QTest::newRow("garbage") << text(std::string(300, '\xff'));
    // A valid geometry followed by 1 MiB of spaces; the default size is still expected.
    QTest::newRow("long_file") << text(kWhole + std::string(1 << 20, ' '));
    // Contents in another format kept under the same file name.
    QTest::newRow("kept_by_an_older_layout") << text(
        "[mainWindow]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3\\0\\0\\0\\0\\0\\x82\\0\\0\\0Z)\n");
    QTest::newRow("symlink") << Plant([](const fs::path& file, const fs::path& outside) {
      writeBytes(outside, kWhole);
      // The app's file is a link to a valid geometry elsewhere; restore must not use it, and save
      // must not write through it.
      fs::create_symlink(outside, file);
    });
    // A named pipe in place of the file; a plain open for reading would wait for a writer.
    QTest::newRow("fifo") << Plant(
        [](const fs::path& file, const fs::path&) { QCOMPARE(::mkfifo(file.c_str(), 0600), 0); });
    // A directory in place of the file; the only row whose save is expected to fail.
    QTest::newRow("folder") << Plant(
        [](const fs::path& file, const fs::path&) { fs::create_directory(file); });
    QTest::newRow("others_can_write") << Plant([](const fs::path& file, const fs::path&) {
      writeBytes(file, kWhole);
      // 0666 adds write permission for group and others; a file that open is not used.
      QCOMPARE(::chmod(file.c_str(), 0666), 0);
    });
  }
  // What is not one whole geometry that fits is not used, and the next save replaces it whole without
  // touching what a link pointed at.
  void damaged_file_gives_the_default_size() {
    QFETCH(Plant, plant);
    test::TempDir home;
    // The app's folder is a subfolder of home, so outside sits beside it, not inside it.
    const fs::path config = home.path() / "config";
    fs::create_directory(config);
    const fs::path file = config / WindowGeometry::kFileName;
    const fs::path outside = home.path() / "outside";
    // Plant runs after the folder exists and before any WindowGeometry is made.
    plant(file, outside);
    // Snapshot of what a link pointed at, compared after the save; empty when the row makes no
    // such file.
    const std::string outsideBefore = fs::exists(outside) ? readBytes(outside) : std::string();

    QWidget window;
    WindowGeometry(config).restore(window, kDefaultSize);
    // Whatever was planted, restore falls back to kDefaultSize.
    QCOMPARE(window.size(), kDefaultSize);

    // symlink_status looks at the path itself, not at a link's target; a directory left there
    // makes save fail, and the rest of the test is skipped.
    if (fs::is_directory(fs::symlink_status(file))) {
      QVERIFY(!WindowGeometry(config).save(window));
      return;
    }
    window.show();
    QVERIFY(WindowGeometry(config).save(window));
    // The path itself must now be a regular file, so a link or pipe has been replaced.
    QVERIFY(fs::is_regular_file(fs::symlink_status(file)));
    if (fs::exists(outside)) {
      // The target keeps its bytes: save replaced the link, not what it named.
      QCOMPARE(readBytes(outside), outsideBefore);
    }
    QWidget next;
    // A different default, 300×300, shows that the size comes from the file save wrote, which
    // holds kDefaultSize from the restore above.
    WindowGeometry(config).restore(next, QSize(300, 300));
    QCOMPARE(next.size(), kDefaultSize);
  }

  void unwritable_folder_is_reported() {
    test::TempDir home;
    std::ofstream(home.path() / "file") << "x";
    QWidget window;
    // home/file is a regular file, so no folder can be made beneath it, and save returns false.
    QVERIFY(!WindowGeometry(home.path() / "file" / "config").save(window));
  }
};

}  // namespace farrowcast

QTEST_MAIN(farrowcast::WindowGeometryTest)
#include "WindowGeometryTest.moc"
