/*
 * Checks the banner's placement functions without widgets. Each data row gives a visible height
 * and a scroll offset, and placement() first places the banner for set-up, then moves it for one
 * scroll, comparing whole frames. The two other cases show that a scroll moves the banner by
 * exactly the scroll distance and keeps the current frame's x, width and height.
 */
#include <QTest>

#include "screens/BannerGeometry.h"

using farrowcast::BannerFrame;

// Lets BannerFrame be a data column and be read back through QFETCH.
Q_DECLARE_METATYPE(BannerFrame)

namespace QTest {
template <>
char* toString(const BannerFrame& frame) {
  // QCOMPARE prints a failing frame through this, and QTest frees the returned text with delete[],
  // so it must come from qstrdup.
  return qstrdup(QByteArray("{x ") + QByteArray::number(frame.x) + ", y " + QByteArray::number(frame.y) +
                 ", w " + QByteArray::number(frame.width) + ", h " + QByteArray::number(frame.height) + "}");
}
}  // namespace QTest

// The banner's two placements, without widgets: set-up at H - 160, then H - offset + y after each scroll.
class BannerGeometryTest final : public QObject {
  Q_OBJECT

 private slots:
  void placement_data() {
    QTest::addColumn<bool>("pad");
    QTest::addColumn<int>("visibleHeight");
    QTest::addColumn<int>("contentOffsetY");
    QTest::addColumn<BannerFrame>("setUp");
    QTest::addColumn<BannerFrame>("scrolled");
    // Set-up y is 480 - 160 = 320. The scrolled y of 381 = 480 - 99 + 0 means the offset for a
    // phone comes out as 99.
    QTest::newRow("phone_at_top") << false << 480 << 0 << BannerFrame{0, 320, 320, 50}
                                  << BannerFrame{0, 381, 320, 50};
    QTest::newRow("phone_scrolled_200")
        << false << 480 << 200 << BannerFrame{0, 320, 320, 50} << BannerFrame{0, 581, 320, 50};
    // A pad keeps the 320 width. The scrolled 882 = 1004 - 122 + 0, so the offset for a pad comes
    // out as 122.
    QTest::newRow("pad_at_top_keeps_width_320")
        << true << 1004 << 0 << BannerFrame{0, 844, 320, 50} << BannerFrame{0, 882, 320, 50};
    QTest::newRow("pad_scrolled_1500")
        << true << 1004 << 1500 << BannerFrame{0, 844, 320, 50} << BannerFrame{0, 2382, 320, 50};
    QTest::newRow("pulled_down_past_top")
        << false << 480 << -60 << BannerFrame{0, 320, 320, 50} << BannerFrame{0, 321, 320, 50};
    // A list shorter than 160 puts the set-up frame above the top (100 - 160 = -60), and the
    // scroll still gives 100 - 99 + 0 = 1.
    QTest::newRow("list_lower_than_banner_inset")
        << false << 100 << 0 << BannerFrame{0, -60, 320, 50} << BannerFrame{0, 1, 320, 50};
  }

  void placement() {
    QFETCH(bool, pad);
    QFETCH(int, visibleHeight);
    QFETCH(int, contentOffsetY);
    QFETCH(BannerFrame, setUp);
    QFETCH(BannerFrame, scrolled);
    const BannerFrame first = farrowcast::setUpBannerFrame(visibleHeight, farrowcast::kBannerWidth);
    QCOMPARE(first, setUp);
    QCOMPARE(farrowcast::scrolledBannerFrame(first, visibleHeight, farrowcast::bannerOffsetFor(pad),
                                             contentOffsetY),
             scrolled);
  }

  void scrolling_by_200_moves_the_banner_by_200() {
    const int height = 600;
    const BannerFrame start = farrowcast::setUpBannerFrame(height, farrowcast::kBannerWidth);
    const BannerFrame at =
        farrowcast::scrolledBannerFrame(start, height, farrowcast::kPhoneBannerOffset, 350);
    const BannerFrame further =
        farrowcast::scrolledBannerFrame(at, height, farrowcast::kPhoneBannerOffset, 550);
    // Since y is visible height - offset + content offset, the step from 350 to 550 moves y by 200
    // whatever the offset and start frame.
    QCOMPARE(further.y - at.y, 200);
  }

  void scroll_keeps_x_width_and_height_of_the_current_frame() {
    const BannerFrame moved = farrowcast::scrolledBannerFrame({7, 0, 300, 40}, 500, 99, 10);
    QCOMPARE(moved, (BannerFrame{7, 411, 300, 40}));
  }
};

QTEST_GUILESS_MAIN(BannerGeometryTest)
#include "BannerGeometryTest.moc"
