/*
 * Checks the screen containers: segues between screens, navigation stacks, the tab bar controller,
 * bar colours, alerts, presented dialogs and the device idiom setting. RecordingScreen adds "name
 * loaded" and "name prepares id" to a shared list, so a test can check the order in which a
 * container calls prepareForSegue and viewDidLoad. Screens pass into containers as unique_ptr or
 * as raw new handed to addTab, so tests keep raw pointers or QPointers. A QPointer that becomes
 * null shows that a popped screen was destroyed; tests wait for this with qWaitFor instead of
 * checking right away.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "ui/AlertView.h"
#include "ui/DeviceIdiom.h"
#include "ui/MainWindow.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Palette.h"
#include "ui/ScreenController.h"
#include "ui/SegueRegistry.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

using namespace farrowcast;

namespace {

// A screen that records when its view loaded and what it was handed before that.
class RecordingScreen final : public ScreenController {
  Q_OBJECT

 public:
  // The events list is not owned and must outlive the screen; the name doubles as the window
  // title, which the navigation bar shows.
  explicit RecordingScreen(QStringList* events, QString name) : events_(events), name_(std::move(name)) {
    setWindowTitle(name_);
  }
  // Written by the source screen's prepareForSegue, before this screen has loaded.
  QString handed;
  // A copy of handed taken at viewDidLoad; it matches the sender only if prepareForSegue ran
  // first.
  QString handedAtLoad;
  // Counts viewDidLoad calls; view_loads_once expects exactly one.
  int loads = 0;

  // As the source of a segue, logs the preparation and passes the sender's object name to the
  // destination; the QVERIFY fails the running test if the destination has already loaded.
  void prepareForSegue(StoryboardSegue& segue, QObject* sender) override {
    events_->append(name_ + " prepares " + segue.identifier);
    // Every destination registered in these tests is a RecordingScreen, which is what makes this
    // cast hold.
    auto* destination = static_cast<RecordingScreen*>(segue.destination);
    QVERIFY(!destination->isViewLoaded());
    // With no sender the destination receives an empty string.
    destination->handed = sender != nullptr ? sender->objectName() : QString();
  }

 protected:
  // The label is parented to the screen, so the screen owns it; the tab test finds it with
  // findChild to see that the screen is really on display.
  void loadView() override { new QLabel(name_, this); }
  void viewDidLoad() override {
    ++loads;
    handedAtLoad = handed;
    events_->append(name_ + " loaded");
  }

 private:
  QStringList* events_;
  QString name_;
};

}  // namespace

class ScreenContainersTest final : public QObject {
  Q_OBJECT

 private slots:
  // Expected order: the root loads when the stack is shown, then it prepares the segue, and only
  // then does the destination load.
  void segue_is_prepared_before_the_destination_loads() {
    QStringList events;
    SegueRegistry segues;
    // The factory makes a new screen each time the segue runs and captures the events list by
    // reference, so the list must outlive the registry's use.
    segues.registerSegue("next", [&] { return std::make_unique<RecordingScreen>(&events, "second"); });
    auto root = std::make_unique<RecordingScreen>(&events, "first");
    RecordingScreen* first = root.get();
    first->setSegueRegistry(&segues);
    // The stack takes ownership of the root; first stays a usable raw pointer while the stack
    // lives.
    NavigationController stack(std::move(root));
    stack.show();
    QObject sender;
    sender.setObjectName("the sender");

    // Returns true only when a screen was actually pushed.
    QVERIFY(first->performSegueWithIdentifier("next", &sender));

    auto* second = qobject_cast<RecordingScreen*>(stack.topViewController());
    QVERIFY(second != nullptr && second != first);
    QCOMPARE(events, (QStringList{"first loaded", "first prepares next", "second loaded"}));
    QCOMPARE(second->handedAtLoad, QString("the sender"));
    // The pushed screen gets the same stack and segue registry as the screen that ran the segue.
    QCOMPARE(second->navigationController(), &stack);
    QCOMPARE(second->segueRegistry(), &segues);
    QCOMPARE(stack.navigationBar()->titleLabel()->text(), QString("second"));
  }

  void unknown_segue_pushes_nothing() {
    QStringList events;
    SegueRegistry segues;
    auto root = std::make_unique<RecordingScreen>(&events, "first");
    RecordingScreen* first = root.get();
    first->setSegueRegistry(&segues);
    NavigationController stack(std::move(root));

    // An unknown identifier returns false, pushes nothing and never calls prepareForSegue.
    QVERIFY(!first->performSegueWithIdentifier("nowhere", nullptr));
    QCOMPARE(stack.depth(), 1);
    QVERIFY(!events.contains("first prepares nowhere"));
  }

  void segue_without_a_stack_does_nothing() {
    QStringList events;
    SegueRegistry segues;
    segues.registerSegue("next", [&] { return std::make_unique<RecordingScreen>(&events, "second"); });
    RecordingScreen alone(&events, "alone");
    alone.setSegueRegistry(&segues);
    // The segue is registered but there is no stack to push onto, so the call returns false and
    // the screen stays alone.
    QVERIFY(!alone.performSegueWithIdentifier("next", nullptr));
    QVERIFY(alone.navigationController() == nullptr);
    QVERIFY(alone.tabBarController() == nullptr);
  }

  void view_loads_once() {
    QStringList events;
    RecordingScreen screen(&events, "once");
    QVERIFY(!screen.isViewLoaded());
    // view() loads the view on demand, and the later show/hide/show does not load it again.
    screen.view();
    screen.show();
    screen.hide();
    screen.show();
    QCOMPARE(screen.loads, 1);
  }

  void tab_screen_loads_only_when_first_shown() {
    QStringList events;
    auto tabs = std::make_unique<TabBarController>();
    // Raw new: ownership passes either into a NavigationController through unique_ptr or into the
    // tabs through addTab.
    auto* episodes = new RecordingScreen(&events, "Episodes");
    auto* site = new RecordingScreen(&events, "Web site");
    auto* hosts = new RecordingScreen(&events, "Hosts");
    tabs->addTab(new NavigationController(std::unique_ptr<ScreenController>(episodes)), "Episodes");
    tabs->addTab(new NavigationController(std::unique_ptr<ScreenController>(site)), "Web site");
    // Hosts is added directly, not wrapped in a stack, which is why its navigationController() is
    // null below.
    tabs->addTab(hosts, "Hosts");
    // Kept before the controller is moved into the window, which then owns it.
    TabBarController* tabsSeen = tabs.get();
    MainWindow window(std::move(tabs));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Only the first tab, which is the one on display, loads at start.
    QVERIFY(episodes->isViewLoaded());
    QVERIFY(!site->isViewLoaded());
    QVERIFY(!hosts->isViewLoaded());

    // Switching to tab 2 loads that screen only; the tab in between stays unloaded.
    tabsSeen->setCurrentIndex(2);
    QVERIFY(hosts->isViewLoaded());
    QVERIFY(hosts->findChild<QLabel*>()->isVisible());
    QVERIFY(!site->isViewLoaded());
    tabsSeen->setCurrentIndex(1);
    QVERIFY(site->isViewLoaded());
    QCOMPARE(site->tabBarController(), tabsSeen);
    QCOMPARE(hosts->tabBarController(), tabsSeen);
    QVERIFY(hosts->navigationController() == nullptr);
    QCOMPARE(window.tabBarController(), tabsSeen);
  }

  // Real clicks on the bar: a click on the tab already selected takes its stack back to its first
  // screen, destroying the others (a player stops); a click that switches tabs keeps both stacks.
  void click_on_the_selected_tab_goes_back_to_its_first_screen_data() {
    // clicks are tab indices clicked in order; depth is the expected size of the Episodes stack
    // and current the tab selected at the end. Examples: {0} clicks Episodes while it is already
    // selected, so its stack falls to 1. {1, 0} switches away and back, which keeps 3. {1, 1, 2,
    // 2} clicks the selected tab of other tabs only, so Episodes keeps 3.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("current");
    QTest::newRow("selected_tab_back_to_root") << QList<int>{0} << 1 << 0;
    QTest::newRow("switching_away_and_back_keeps_the_stack") << QList<int>{1, 0} << 3 << 0;
    QTest::newRow("switched_back_then_clicked_again") << QList<int>{1, 0, 0} << 1 << 0;
    QTest::newRow("other_selected_tab_leaves_this_stack") << QList<int>{1, 1, 2, 2} << 3 << 2;
  }
  void click_on_the_selected_tab_goes_back_to_its_first_screen() {
    QFETCH(QList<int>, clicks);
    QFETCH(int, depth);
    QFETCH(int, current);
    QStringList events;
    TabBarController tabs;
    auto* episodes = new NavigationController(std::make_unique<RecordingScreen>(&events, "Episodes"));
    auto* site = new NavigationController(std::make_unique<RecordingScreen>(&events, "Web site"));
    tabs.addTab(episodes, "Episodes");
    tabs.addTab(site, "Web site");
    tabs.addTab(new RecordingScreen(&events, "Hosts"), "Hosts");
    // Given a real size so that every tab rect lies on screen and can be clicked.
    tabs.resize(480, 640);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // Each QPointer becomes null when its screen is destroyed, which shows that popping freed it.
    QList<QPointer<ScreenController>> pushed;
    for (const char* name : {"description", "player"}) {
      auto screen = std::make_unique<RecordingScreen>(&events, name);
      pushed.append(screen.get());
      episodes->pushViewController(std::move(screen));
    }
    QCOMPARE(episodes->depth(), 3);

    for (int index : clicks) {
      // The click lands in the middle of the tab's rect, in the tab bar's own coordinates.
      QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
    }
    QCOMPARE(tabs.currentIndex(), current);
    QCOMPARE(episodes->depth(), depth);
    QCOMPARE(site->depth(), 1);
    QVERIFY(episodes->rootViewController() != nullptr);
    if (depth == 1) {
      QCOMPARE(episodes->topViewController(), episodes->rootViewController());
      QCOMPARE(episodes->navigationBar()->titleLabel()->text(), QString("Episodes"));
      QVERIFY(episodes->navigationBar()->backButton()->isHidden());
      // Both pushed screens must be destroyed, not just hidden; waited for because their
      // destruction is not expected to happen at once.
      QVERIFY(QTest::qWaitFor([&] { return pushed[0].isNull() && pushed[1].isNull(); }, 2000));
    } else {
      // pushed[1] is the player, pushed last, so it is on top when the stack is kept.
      QCOMPARE(episodes->topViewController(), pushed[1].data());
      QVERIFY(!pushed[0].isNull());
    }
  }

  void tabs_are_named_by_their_titles() {
    TabBarController tabs;
    for (const char* title : {"Episodes", "Web site", "Hosts"}) {
      tabs.addTab(new QWidget, title);
    }
    for (int i = 0; i < 3; ++i) {
      // Each tab's accessible name must equal its visible title.
      QCOMPARE(tabs.tabBar()->accessibleTabName(i), tabs.tabBar()->tabText(i));
    }
    QCOMPARE(tabs.tabBar()->tabText(1), QString("Web site"));
  }

  void back_destroys_the_top_screen_and_keeps_the_root() {
    QStringList events;
    NavigationController stack(std::make_unique<RecordingScreen>(&events, "root"));
    stack.show();
    QPushButton* back = stack.navigationBar()->backButton();
    // The back button is hidden while the root is on top and shows once anything is pushed.
    QCOMPARE(back->accessibleName(), QString("Back"));
    QVERIFY(back->isHidden());
    auto pushed = std::make_unique<RecordingScreen>(&events, "pushed");
    QPointer<ScreenController> watched = pushed.get();
    stack.pushViewController(std::move(pushed));
    QVERIFY(watched->isViewLoaded());
    QVERIFY(!back->isHidden());

    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(stack.depth(), 1);
    // The popped screen is destroyed, not merely hidden, and the bar returns to the root's title.
    QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, 2000));
    QCOMPARE(stack.navigationBar()->titleLabel()->text(), QString("root"));
    QVERIFY(back->isHidden());

    // Popping with only the root left does nothing: the root always stays.
    stack.popViewController();
    QCOMPARE(stack.depth(), 1);
  }

  void right_bar_button_shows_only_over_its_screen() {
    QStringList events;
    NavigationController stack(std::make_unique<RecordingScreen>(&events, "root"));
    stack.show();
    auto* about = new QPushButton("About");
    // Added while the root is on top, so the button belongs to the root and hides while another
    // screen covers it.
    stack.addRightBarButton(about);
    QVERIFY(about->isVisible());
    stack.pushViewController(std::make_unique<RecordingScreen>(&events, "pushed"));
    QVERIFY(!about->isVisible());
    stack.popViewController();
    QVERIFY(about->isVisible());
  }

  void bar_colours_keep_text_readable_data() {
    QTest::addColumn<QColor>("background");
    QTest::newRow("black_gets_light_text") << QColor(Qt::black);
    QTest::newRow("white_gets_dark_text") << QColor(Qt::white);
    QTest::newRow("tint_blue_gets_readable_text") << QColor::fromRgbF(0, 0.62f, 0.93f, 1);
  }
  void bar_colours_keep_text_readable() {
    QFETCH(QColor, background);
    // Relative luminance of sRGB: each channel is linearised and then weighted. The ratio below
    // must reach 4.5; for example white text on black gives luminances 1 and 0, so (1 + 0.05) / (0
    // + 0.05) = 21.
    auto luminance = [](const QColor& c) {
      auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    NavigationBar bar;
    bar.setBackgroundColor(background);
    // The text colour is read from the title label's palette, which the bar sets to suit its
    // background.
    const QColor text = bar.titleLabel()->palette().color(QPalette::WindowText);
    const double high = std::max(luminance(text), luminance(background));
    const double low = std::min(luminance(text), luminance(background));
    QVERIFY2((high + 0.05) / (low + 0.05) >= 4.5, qPrintable(text.name() + " on " + background.name()));
    // The getter returns the background exactly as it was set.
    QCOMPARE(bar.backgroundColor(), background);
  }

  void tab_bar_keeps_its_colours() {
    TabBar bar;
    const QColor tint = QColor::fromRgbF(0, 0.62f, 0.93f, 1);
    bar.setTintColor(tint);
    bar.setBackgroundColor(QColor::fromRgbF(0, 0, 0, 1));
    QCOMPARE(bar.tintColor(), tint);
    // fromRgbF(0, 0, 0, 1) compares equal to Qt::black.
    QCOMPARE(bar.backgroundColor(), QColor(Qt::black));
  }

  void alert_is_window_modal_and_returns_at_once() {
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<AlertView> alert =
        new AlertView("Could not connect to Twitter", "Check your settings and try again", "OK", &window);
    bool returned = false;
    // Queued before show(); it fires once control gets back to the event loop in qWaitFor, and
    // only if show() returned.
    QTimer::singleShot(0, [&] { returned = true; });
    alert->show();  // would block here if it ran its own loop
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(alert->buttons().size(), 1);
    QCOMPARE(alert->cancelButton()->text(), QString("OK"));
    QCOMPARE(alert->cancelButton()->accessibleName(), QString("OK"));
    QCOMPARE(alert->text(), QString("Could not connect to Twitter"));
    QCOMPARE(alert->informativeText(), QString("Check your settings and try again"));
    QVERIFY(QTest::qWaitFor([&] { return returned; }, 1000));

    QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
    // Clicking its only button closes the alert and deletes it.
    QVERIFY(QTest::qWaitFor([&] { return alert.isNull(); }, 2000));
  }

  void presented_dialog_is_window_modal_and_dismissable() {
    QStringList events;
    RecordingScreen screen(&events, "presenter");
    screen.show();
    // Created without a parent; presentViewController gives it the screen's window as parent and
    // makes it window modal.
    QPointer<QDialog> dialog = new QDialog;
    screen.presentViewController(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->parentWidget(), screen.window());
    QCOMPARE(screen.presentedViewController(), dialog.data());
    // Dismissing deletes the dialog and clears the presented screen.
    screen.dismissViewController();
    QVERIFY(QTest::qWaitFor([&] { return dialog.isNull(); }, 2000));
    QVERIFY(screen.presentedViewController() == nullptr);
  }

  void idiom_names_data() {
    QTest::addColumn<QString>("name");
    // Held as int so that -1 can mark a name that fromName refuses.
    QTest::addColumn<int>("idiom");
    QTest::newRow("phone") << "phone" << int(UserInterfaceIdiom::Phone);
    QTest::newRow("pad") << "pad" << int(UserInterfaceIdiom::Pad);
    // Unknown names and names in the wrong case both give an empty optional.
    QTest::newRow("other_name_is_refused") << "tablet" << -1;
    QTest::newRow("case_matters") << "Pad" << -1;
  }
  void idiom_names() {
    QFETCH(QString, name);
    QFETCH(int, idiom);
    const auto parsed = DeviceIdiom::fromName(name);
    QCOMPARE(parsed ? int(*parsed) : -1, idiom);
  }

  void idiom_is_phone_until_set() {
    // The idiom is process-wide state, so this holds only if nothing earlier in the run set it;
    // the last line puts Phone back for later tests.
    QCOMPARE(DeviceIdiom::current(), UserInterfaceIdiom::Phone);
    DeviceIdiom::setCurrent(UserInterfaceIdiom::Pad);
    QCOMPARE(DeviceIdiom::current(), UserInterfaceIdiom::Pad);
    DeviceIdiom::setCurrent(UserInterfaceIdiom::Phone);
  }
};

QTEST_MAIN(ScreenContainersTest)
#include "ScreenContainersTest.moc"
