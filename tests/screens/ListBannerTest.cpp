/*
 * Drives a ListBanner against ContentList, a bare widget that records the content-coordinate frame
 * the banner asks for and places the real banner widget at that frame minus its scroll offset.
 * init gives every test a fresh 320 by 480 list. Each test builds a banner over it with a
 * HandDrivenAdSource that the test fails or loads by hand. The checks cover the frame before and
 * after scrolling for each idiom, the fading of the banner's alpha, the click action and the frame
 * chosen again after a resize.
 */
#include <QImage>
#include <QTest>

#include "screens/ListBanner.h"
#include "tests/qtsupport/HandDrivenAdSource.h"

using farrowcast::BannerFrame;
using farrowcast::ListBanner;
using farrowcast::UserInterfaceIdiom;
using farrowcast::test::HandDrivenAdSource;

// Registers the idiom enum with the meta-type system, which QTest::addColumn and QFETCH need to
// carry it as row data.
Q_DECLARE_METATYPE(UserInterfaceIdiom)

// A list in content coordinates: subviews are drawn at their frame minus the content offset.
class ContentList final : public QWidget {
 public:
  int offsetY = 0;
  QRect bannerContentFrame;
  int addCount = 0;

  // The fourth callback counts additions and the fifth does not, so addCount tells a first
  // placement apart from later moves.
  ListBanner::Host host() {
    return {this, [this] { return height(); }, [this] { return offsetY; },
            [this](QWidget* view, const QRect& frame) {
              ++addCount;
              place(view, frame);
            },
            [this](QWidget* view, const QRect& frame) { place(view, frame); }};
  }

  // The offset is set before the banner is told, since the banner reads it back through host()'s
  // offset callback.
  void scrollTo(int y, ListBanner& banner) {
    offsetY = y;
    banner.scrollViewDidScroll();
  }

 private:
  // Example: a content frame at y 416 with offsetY 35 puts the widget at y 381 on screen.
  void place(QWidget* view, const QRect& frame) {
    bannerContentFrame = frame;
    view->setGeometry(frame.translated(0, -offsetY));
  }
};

// The list's banner with real widgets: where it stands before and after scrolling on a phone and a pad,
// its fades, its action, and a resize.
class ListBannerTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    list_ = std::make_unique<ContentList>();
    list_->resize(320, 480);
  }

  void cleanup() { list_.reset(); }

  // Before any scroll both idioms expect y 480 - 160 = 320; after one, the frame's y is 480 -
  // offset + scroll, so the idioms differ only in offset.
  void stands_where_the_list_puts_it_data() {
    QTest::addColumn<UserInterfaceIdiom>("idiom");
    QTest::addColumn<int>("offset");
    QTest::newRow("phone") << UserInterfaceIdiom::Phone << 99;
    QTest::newRow("pad") << UserInterfaceIdiom::Pad << 122;
  }

  void stands_where_the_list_puts_it() {
    QFETCH(UserInterfaceIdiom, idiom);
    QFETCH(int, offset);
    ListBanner banner(list_->host(), std::make_unique<HandDrivenAdSource>(), idiom);
    QCOMPARE(banner.bannerWidth(), 320);
    QCOMPARE(banner.bannerOffset(), offset);
    QCOMPARE(list_->addCount, 1);
    QCOMPARE(banner.adBannerView()->parentWidget(), list_.get());
    QCOMPARE(list_->bannerContentFrame, QRect(0, 480 - 160, 320, 50));
    QCOMPARE(banner.adBannerView()->alpha(), 1.0);

    // Phone: 480 - 99 + 35 = 416 in content and 381 on screen; at 235 the content y is 616 and the
    // screen y is again 381.
    list_->scrollTo(35, banner);
    QCOMPARE(list_->bannerContentFrame, QRect(0, 480 - offset + 35, 320, 50));
    const int onScreen = banner.adBannerView()->y();
    list_->scrollTo(235, banner);
    QCOMPARE(list_->bannerContentFrame.y(), 480 - offset + 235);
    QCOMPARE(banner.adBannerView()->y(), onScreen);  // scrolled by 200, still in place on screen
    // Scrolling moves the banner through the fifth callback only; it is never added a second time.
    QCOMPARE(list_->addCount, 1);
  }

  void resize_places_the_banner_again_data() {
    QTest::addColumn<bool>("scrolledFirst");
    QTest::addColumn<QRect>("expected");
    // Height 600: unscrolled gives 600 - 160 = 440, and after a 40 scroll on a phone 600 - 99 + 40
    // = 541.
    QTest::newRow("before_any_scroll_keeps_the_set_up_rule") << false << QRect(0, 600 - 160, 320, 50);
    QTest::newRow("after_a_scroll_keeps_the_scroll_rule") << true << QRect(0, 600 - 99 + 40, 320, 50);
  }

  void resize_places_the_banner_again() {
    QFETCH(bool, scrolledFirst);
    QFETCH(QRect, expected);
    list_->show();
    QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    ListBanner banner(list_->host(), std::make_unique<HandDrivenAdSource>(), UserInterfaceIdiom::Phone);
    if (scrolledFirst) {
      list_->scrollTo(40, banner);
    }
    list_->resize(320, 600);
    QCOMPARE(list_->bannerContentFrame, expected);
  }

  // fail sets the target alpha to 0 and starts animating; 300 ms in, the alpha must lie strictly
  // between 0 and 1. load then sets the target to 1 and starts from that alpha rather than
  // jumping, and firstOutcomeReported fires once although two outcomes follow.
  void fail_then_load_fades_out_then_in() {
    auto owned = std::make_unique<HandDrivenAdSource>();
    HandDrivenAdSource& source = *owned;
    ListBanner banner(list_->host(), std::move(owned), UserInterfaceIdiom::Phone);
    int outcomes = 0;
    connect(&banner, &ListBanner::firstOutcomeReported, this, [&outcomes] { ++outcomes; });
    QTRY_COMPARE(source.starts, 1);

    source.fail();
    QCOMPARE(banner.adBannerView()->targetAlpha(), 0.0);
    QVERIFY(banner.adBannerView()->isAnimating());
    QTest::qWait(300);
    const qreal midway = banner.adBannerView()->alpha();
    QVERIFY2(midway < 1.0 && midway > 0.0, qPrintable(QString::number(midway)));

    source.load();
    QCOMPARE(banner.adBannerView()->targetAlpha(), 1.0);
    QVERIFY(qAbs(banner.adBannerView()->alpha() - midway) < 0.1);  // from where it stood
    QTRY_COMPARE_WITH_TIMEOUT(banner.adBannerView()->alpha(), 1.0, 3000);
    QCOMPARE(outcomes, 1);
  }

  // The list fades a failed ad out: drawn all the way, lighter and lighter, not gone at once.
  void failed_ad_fades_out_while_still_drawn() {
    auto owned = std::make_unique<HandDrivenAdSource>();
    HandDrivenAdSource& source = *owned;
    ListBanner banner(list_->host(), std::move(owned), UserInterfaceIdiom::Phone);
    list_->show();
    source.load();
    QTRY_COMPARE_WITH_TIMEOUT(banner.adBannerView()->alpha(), 1.0, 3000);
    source.fail();
    QTRY_VERIFY_WITH_TIMEOUT(banner.adBannerView()->alpha() < 0.6, 2000);
    // QImage::pixelColor returns the colour unpremultiplied, so the red channel stays near full
    // while alphaF shows how far the fade has gone.
    QImage drawn(banner.adBannerView()->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    banner.adBannerView()->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    const QColor midway = drawn.pixelColor(20, 20);
    QVERIFY2(midway.alphaF() > 0.05 && midway.alphaF() < 0.65, qPrintable(QString::number(midway.alphaF())));
    QVERIFY2(midway.red() > 240 && midway.green() < 16, qPrintable(midway.name()));
  }

  // With alpha already at 0 the frame still follows the scroll: 480 - 99 + 500 = 881.
  void hidden_banner_keeps_moving_with_the_scroll() {
    auto owned = std::make_unique<HandDrivenAdSource>();
    HandDrivenAdSource& source = *owned;
    ListBanner banner(list_->host(), std::move(owned), UserInterfaceIdiom::Phone);
    source.fail();
    QTRY_COMPARE_WITH_TIMEOUT(banner.adBannerView()->alpha(), 0.0, 3000);
    list_->scrollTo(500, banner);
    QCOMPARE(list_->bannerContentFrame.y(), 480 - 99 + 500);
  }

  void action_is_always_allowed_data() {
    QTest::addColumn<bool>("leaves");
    QTest::newRow("leaving_the_app") << true;
    QTest::newRow("staying_in_the_app") << false;
  }

  // Both rows expect exactly one action on the source, and the frame stays at the set-up y of 320
  // (480 - 160).
  void action_is_always_allowed() {
    QFETCH(bool, leaves);
    auto owned = std::make_unique<HandDrivenAdSource>();
    HandDrivenAdSource& source = *owned;
    source.leaves = leaves;
    ListBanner banner(list_->host(), std::move(owned), UserInterfaceIdiom::Phone);
    list_->show();
    source.load();
    QTest::mouseClick(banner.adBannerView(), Qt::LeftButton);
    QCOMPARE(source.actions, 1);
    QCOMPARE(list_->bannerContentFrame, QRect(0, 320, 320, 50));  // the list does nothing else
  }

 private:
  std::unique_ptr<ContentList> list_;
};

QTEST_MAIN(ListBannerTest)
#include "ListBannerTest.moc"
