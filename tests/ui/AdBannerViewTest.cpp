/*
 * Drives an AdBannerView through a HandDrivenAdSource that the test triggers by hand, and records
 * the delegate's calls as text. init() builds a fresh banner around a new source for each test and
 * keeps a raw pointer to that source, which the banner owns. The tests check the order of delegate
 * events, actions started by tap or key and gated by the delegate, fades that restart from the
 * current opacity, and what the banner paints at a given opacity.
 */
#include <QTest>

#include "tests/qtsupport/HandDrivenAdSource.h"
#include "ui/AdBannerView.h"

using farrowcast::AdBannerView;
using farrowcast::AdBannerViewDelegate;
using farrowcast::AdSource;
using farrowcast::test::HandDrivenAdSource;

namespace {

// Records each delegate call as a short string; allow is its answer when asked whether an action
// may begin.
class RecordingDelegate final : public AdBannerViewDelegate {
 public:
  QStringList events;
  bool allow = true;

  void bannerViewDidLoadAd(AdBannerView&) override { events.append("loaded"); }
  void bannerViewDidFailToReceiveAdWithError(AdBannerView&, const QString& error) override {
    events.append("failed " + error);
  }
  bool bannerViewActionShouldBegin(AdBannerView&, bool willLeaveApplication) override {
    events.append(willLeaveApplication ? "action leaving" : "action staying");
    return allow;
  }
};

}  // namespace

class AdBannerViewTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    auto source = std::make_unique<HandDrivenAdSource>();
    source_ = source.get();
    // The banner takes ownership, so source_ is valid only until banner_ is reset in cleanup() or
    // in the next init().
    banner_ = std::make_unique<AdBannerView>(std::move(source));
    banner_->setDelegate(&delegate_);
    banner_->resize(320, 50);
    banner_->show();
    // Assigning a fresh delegate clears the events recorded while the banner was set up and keeps
    // the address the banner holds.
    delegate_ = RecordingDelegate();
  }

  void cleanup() { banner_.reset(); }

  void starts_fetching_after_the_delegate_is_set() {
    // The first fetch does not start inside init(); QTRY_COMPARE runs the event loop until it
    // does.
    QCOMPARE(source_->starts, 0);
    QTRY_COMPARE(source_->starts, 1);
  }

  void ad_events_reach_the_delegate_in_order() {
    source_->fail();
    source_->load();
    source_->fail();
    // Compared without waiting, so each source call must reach the delegate before it returns.
    QCOMPARE(delegate_.events, (QStringList{"failed no fill", "loaded", "failed no fill"}));
  }

  void starts_fully_opaque() { QCOMPARE(banner_->alpha(), 1.0); }

  void fade_starts_from_the_opacity_of_the_moment() {
    banner_->animateAlpha(0.0, 1000);
    QTest::qWait(400);
    const qreal midway = banner_->alpha();
    // Wide bounds leave room for timer lag and for the fade's curve.
    QVERIFY2(midway > 0.2 && midway < 0.9, qPrintable(QString::number(midway)));
    banner_->animateAlpha(1.0, 1000);
    // The new fade begins where the old one stood, not at 0 or 1.
    QVERIFY(qAbs(banner_->alpha() - midway) < 0.1);
    QCOMPARE(banner_->targetAlpha(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(banner_->alpha(), 1.0, 3000);
    QVERIFY(!banner_->isAnimating());
  }

  // Rows give whether an ad is loaded, the banner's opacity, the delegate's answer, whether the
  // action leaves the app, the delegate calls expected and the actions the source runs. A
  // transparent banner, or one without an ad, neither asks the delegate nor runs an action.
  void action_asks_the_delegate_first_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<qreal>("alpha");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("actions");
    QTest::newRow("allowed_action_leaving_the_app_runs")
        << true << 1.0 << true << true << QStringList{"action leaving"} << 1;
    QTest::newRow("allowed_action_staying_runs")
        << true << 1.0 << true << false << QStringList{"action staying"} << 1;
    QTest::newRow("refused_action_does_not_run")
        << true << 1.0 << false << true << QStringList{"action leaving"} << 0;
    QTest::newRow("hidden_banner_is_no_button") << true << 0.0 << true << true << QStringList{} << 0;
    QTest::newRow("banner_without_an_ad_is_no_button") << false << 1.0 << true << true << QStringList{} << 0;
  }

  void action_asks_the_delegate_first() {
    QFETCH(bool, loaded);
    QFETCH(qreal, alpha);
    QFETCH(bool, allow);
    QFETCH(bool, leaves);
    QFETCH(QStringList, asked);
    QFETCH(int, actions);
    if (loaded) {
      source_->load();
    }
    // Drops the load event so that only the click's calls are compared.
    delegate_.events.clear();
    delegate_.allow = allow;
    source_->leaves = leaves;
    banner_->setAlpha(alpha);
    QTest::mouseClick(banner_.get(), Qt::LeftButton);
    QCOMPARE(delegate_.events, asked);
    QCOMPARE(source_->actions, actions);
  }

  void keyboard_starts_the_action() {
    source_->load();
    banner_->setFocus();
    QTest::keyClick(banner_.get(), Qt::Key_Return);
    QTest::keyClick(banner_.get(), Qt::Key_Space);
    // Return and Space each start the action once.
    QCOMPARE(source_->actions, 2);
    QCOMPARE(banner_->accessibleName(), QString("Advertisement"));
  }

  void loaded_ad_is_drawn_at_its_opacity() {
    source_->load();
    banner_->setAlpha(1.0);
    QCOMPARE(banner_->grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    banner_->setAlpha(0.0);
    QVERIFY(banner_->grab().toImage().pixelColor(10, 10) != QColor(Qt::red));
  }

  // A source that has failed has no ad left to draw; the banner fades out the picture it last showed.
  void failed_ad_fades_out_with_its_picture() {
    source_->load();
    QCOMPARE(paintedAd(), QColor(Qt::red));
    source_->fail();
    banner_->animateAlpha(0.0, 1000);  // as the list does on a failure
    // Checked partway through, while the fade is still visible, so the picture drawn must be the
    // one last shown.
    QTRY_VERIFY_WITH_TIMEOUT(banner_->alpha() < 0.7, 2000);
    const qreal alpha = banner_->alpha();
    QVERIFY2(alpha > 0.1, qPrintable(QString::number(alpha)));
    const QColor midway = paintedAd();
    QVERIFY2(midway.red() > 240 && midway.green() < 16 && midway.blue() < 16, qPrintable(midway.name()));
    // Drawn over transparency, the pixel's alpha follows the banner's opacity.
    QVERIFY2(qAbs(midway.alphaF() - banner_->alpha()) < 0.05,
             qPrintable(QString("%1 drawn at %2").arg(banner_->alpha()).arg(midway.alphaF())));
    QTRY_COMPARE_WITH_TIMEOUT(banner_->alpha(), 0.0, 3000);
    QCOMPARE(paintedAd().alpha(), 0);
    banner_->setAlpha(1.0);  // a hidden banner shown again without a new ad has nothing to show
    QCOMPARE(paintedAd().alpha(), 0);
  }

 private:
  // What the banner draws at a point inside it, over nothing.
  QColor paintedAd() const {
    // Premultiplied and cleared to transparent, so the pixel's alpha shows the opacity the banner
    // painted with. grab() would include the widget's background.
    QImage image(banner_->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    banner_->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.pixelColor(10, 10);
  }

  HandDrivenAdSource* source_ = nullptr;
  RecordingDelegate delegate_;
  std::unique_ptr<AdBannerView> banner_;
};

QTEST_MAIN(AdBannerViewTest)
#include "AdBannerViewTest.moc"
