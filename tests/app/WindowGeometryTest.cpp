#include <QTest>
#include <QWidget>

#include <fstream>

#include "app/WindowGeometry.h"
#include "tests/support/TempDir.h"

namespace farrowcast {

class WindowGeometryTest : public QObject {
  Q_OBJECT

 private slots:
  void kept_geometry_comes_back_in_the_next_launch() {
    test::TempDir home;
    const QString config = QString::fromStdString((home.path() / "config" / "Farrowcast").string());
    {
      QWidget window;
      window.setGeometry(130, 90, 500, 610);
      window.show();
      QVERIFY(WindowGeometry(config).save(window));
    }
    QWidget next;
    WindowGeometry(config).restore(next, QSize(420, 760));
    QCOMPARE(next.size(), QSize(500, 610));
    QCOMPARE(next.geometry().topLeft(), QPoint(130, 90));
  }

  void default_size_without_a_usable_kept_geometry_data() {
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("nothing_kept") << QByteArray();
    QTest::newRow("garbage_kept") << QByteArray("[mainWindow]\ngeometry=@ByteArray(not a geometry)\n");
  }
  void default_size_without_a_usable_kept_geometry() {
    QFETCH(QByteArray, kept);
    test::TempDir home;
    if (!kept.isEmpty()) {
      std::ofstream(home.path() / WindowGeometry::kFileName) << kept.toStdString();
    }
    QWidget window;
    WindowGeometry(QString::fromStdString(home.path().string())).restore(window, QSize(420, 760));
    QCOMPARE(window.size(), QSize(420, 760));
  }

  void unwritable_folder_is_reported() {
    test::TempDir home;
    std::ofstream(home.path() / "file") << "x";
    QWidget window;
    QVERIFY(!WindowGeometry(QString::fromStdString((home.path() / "file" / "config").string())).save(window));
  }
};

}  // namespace farrowcast

QTEST_MAIN(farrowcast::WindowGeometryTest)
#include "WindowGeometryTest.moc"
