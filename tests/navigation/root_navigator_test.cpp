/*
 * Drives a stack of routes laid over a base widget in a real window and watches how each route's
 * wait ends. The fixture's open pushes a panel and passes the returned task to record, which fills
 * an Outcome once the wait is over. Tests then pop routes, delete widgets or send presses and keys
 * straight to a widget. Changes to the route list are checked at once, while results are read
 * after the event loop has turned until the completion count moves. An Outcome is a local of its
 * test, so its wait has to end before the test returns.
 */
#include "presentation/navigation/root_navigator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace zv {
namespace {

// A panel of a fixed size; counts the presses that reach what lies beneath the routes.
class Panel : public QLabel {
public:
    explicit Panel(const QString& name) : QLabel(name) {
        setObjectName(name);
        // The fixed size makes the centred position predictable: in the 800 by 600 navigator it is
        // (800 - 200) / 2 = 300 across and (600 - 120) / 2 = 240 down.
        setFixedSize(200, 120);
    }
};

class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        // An accepted press stops here instead of travelling on to the parent widget.
        e->accept();
    }
};

// Records how a route's wait ended and how often.
struct Outcome {
    int completions = 0;
    QVariant result;
};

// The task is taken by value, so it lives in this coroutine's frame for as long as the wait lasts.
// The raw pointer gives no such protection to the Outcome.
QCoro::Task<> record(QCoro::Task<QVariant> task, Outcome* out) {
    const QVariant result = co_await std::move(task);
    // The result is stored before the count goes up, so a test that sees completions reach 1 can
    // read the result right away.
    out->result = result;
    ++out->completions;
}

class RootNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the navigator fills the window, so both share the same size and
        // coordinates.
        layout->setContentsMargins(0, 0, 0, 0);
        base = new PressCounter;
        navigator = new RootNavigator(base);
        layout->addWidget(navigator);
        window.show();
        // The layout has to be applied before a test reads geometry or presses at a fixed point.
        test::settle();
    }

    // Opens a panel and keeps watching its wait.
    NavigatorRoute* open(const QString& name, Outcome& out, RouteOptions options = {}) {
        auto* panel = new Panel(name);
        auto wait = navigator->push(panel, std::move(options));
        // QCoro tasks start eagerly, so record runs up to its co_await here and is already waiting
        // when open returns.
        tasks.push_back(record(std::move(wait), &out));
        return NavigatorRoute::of(panel);
    }

    // The press is delivered synchronously, so its handlers have run on return. Qt offers a press
    // that the target ignores to the target's parent, so one sent to a panel can still bubble up
    // to its scrim.
    static void press(QWidget* target, QPoint at) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    static void escape(QWidget* target) { QTest::keyClick(target, Qt::Key_Escape); }
    // Objects given to deleteLater normally go when control returns to the event loop; this
    // destroys the pending ones now.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members are destroyed in reverse order: the tasks go first, then the window, which deletes
    // the navigator if it is still its child.
    QWidget window;
    PressCounter* base = nullptr;
    RootNavigator* navigator = nullptr;
    std::vector<QCoro::Task<>> tasks;
};

TEST_F(RootNavigatorTest, RoutesStackInOrderAndHandBackTheirResults) {
    Outcome a, b;
    auto* first = open("a", a);
    auto* second = open("b", b);
    ASSERT_NE(first, nullptr);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(navigator->routes(), (QList<NavigatorRoute*>{first, second}));
    EXPECT_EQ(navigator->topRoute(), second);
    EXPECT_EQ(RootNavigator::of(second->panel()), navigator);
    // The panel sits in the middle of its scrim, which covers the whole navigator.
    EXPECT_EQ(second->geometry(), navigator->rect());
    EXPECT_EQ(second->panel()->geometry(), QRect(300, 240, 200, 120));

    EXPECT_TRUE(navigator->pop(second, QStringLiteral("chosen")));
    ASSERT_TRUE(test::waitUntil([&] { return b.completions == 1; }));
    EXPECT_EQ(b.result, QVariant(QStringLiteral("chosen")));
    EXPECT_EQ(navigator->topRoute(), first);
    EXPECT_EQ(a.completions, 0);

    EXPECT_TRUE(navigator->pop(first));
    ASSERT_TRUE(test::waitUntil([&] { return a.completions == 1; }));
    // A pop without a value ends the wait with an invalid QVariant, the same result a dismissed
    // route gives.
    EXPECT_FALSE(a.result.isValid());
    EXPECT_TRUE(navigator->routes().isEmpty());
    // A popped route leaves the list at once but is deleted later, so the pending deletions run
    // before looking for leftover children.
    flushDeletes();
    EXPECT_EQ(navigator->findChild<NavigatorRoute*>(), nullptr);
    EXPECT_EQ(base->presses, 0);
}

TEST_F(RootNavigatorTest, PressOutsideClosesOnlyADismissibleRouteAndNeverReachesWhatLiesBeneath) {
    for (const bool dismissible : {true, false}) {
        SCOPED_TRACE(dismissible ? "dismissible" : "not dismissible");
        Outcome out;
        RouteOptions options;
        options.dismissOnPressOutside = dismissible;
        QPointer<NavigatorRoute> route = open("p", out, options);
        press(route->panel(), QPoint(10, 10));  // inside the panel
        test::settle();
        ASSERT_TRUE(route && route->isOpen());
        // The route covers the whole navigator and its panel starts at (300, 240), so (5, 5) lies
        // well outside the panel.
        press(route, QPoint(5, 5));  // on the scrim
        test::settle();
        // A closed route may already be deleted.
        EXPECT_EQ(route && route->isOpen(), !dismissible);
        // The route that ignored the press is closed by hand, so both passes end their wait while
        // out still exists.
        if (route && route->isOpen()) navigator->pop(route);
        ASSERT_TRUE(test::waitUntil([&] { return out.completions == 1; }));
        EXPECT_FALSE(out.result.isValid());
    }
    EXPECT_EQ(base->presses, 0);
    test::settle();
}

TEST_F(RootNavigatorTest, EscapeAndPressOutsideAskTheRouteFirst) {
    bool busy = true;
    Outcome out;
    RouteOptions options;
    // Escape is left unset here and still closes the route below. Unset, it follows the
    // press-outside option: the route further down that sets neither ignores Escape.
    options.dismissOnPressOutside = true;
    // busy is captured by reference, so changing it later changes the answer of a route that is
    // already open.
    options.mayClose = [&] { return !busy; };
    auto* route = open("busy", out, options);
    escape(route->panel());
    press(route, QPoint(5, 5));
    test::settle();
    EXPECT_TRUE(route->isOpen());
    EXPECT_EQ(out.completions, 0);

    busy = false;
    escape(route->panel());
    ASSERT_TRUE(test::waitUntil([&] { return out.completions == 1; }));
    EXPECT_FALSE(route->isOpen());

    // A route that is not dismissible ignores Escape.
    Outcome kept;
    auto* fixed = open("fixed", kept);
    escape(fixed->panel());
    test::settle();
    EXPECT_TRUE(fixed->isOpen());
    navigator->pop(fixed);
    ASSERT_TRUE(test::waitUntil([&] { return kept.completions == 1; }));
}

TEST_F(RootNavigatorTest, EscapeCanCloseARouteThatAPressOutsideNeverCloses) {
    bool busy = true;
    Outcome out;
    RouteOptions options;
    // Escape is allowed on its own, and press-outside keeps its default of not closing.
    options.dismissOnEscape = true;
    options.mayClose = [&] { return !busy; };
    auto* route = open("escape-only", out, options);
    escape(route->panel());
    test::settle();
    EXPECT_TRUE(route->isOpen()) << "refused while busy";
    busy = false;
    // mayClose would agree by now, so it is the press-outside option alone that keeps the route
    // open.
    press(route, QPoint(5, 5));
    test::settle();
    EXPECT_TRUE(route->isOpen());
    // maybeDismiss follows the press-outside option too, not the Escape one, and reports the
    // refusal by returning false.
    EXPECT_FALSE(route->maybeDismiss());
    escape(route->panel());
    ASSERT_TRUE(test::waitUntil([&] { return out.completions == 1; }));

    // And the other way round: closed by a press outside, Escape ignored.
    Outcome pressOnly;
    RouteOptions noEscape;
    noEscape.dismissOnPressOutside = true;
    noEscape.dismissOnEscape = false;
    auto* other = open("press-only", pressOnly, noEscape);
    escape(other->panel());
    test::settle();
    EXPECT_TRUE(other->isOpen());
    press(other, QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil([&] { return pressOnly.completions == 1; }));
}

TEST_F(RootNavigatorTest, RemovingARouteUnderTheTopLeavesTheTopOpenAndEveryWaitEndsOnce) {
    Outcome a, b, c;
    auto* bottom = open("a", a);
    auto* middle = open("b", b);
    auto* top = open("c", c);
    EXPECT_TRUE(navigator->pop(middle, 7));
    // The second pop finds no such route and returns false, and its 8 does not replace the 7
    // already handed over.
    EXPECT_FALSE(navigator->pop(middle, 8));  // gone already
    test::settle();
    EXPECT_EQ(navigator->routes(), (QList<NavigatorRoute*>{bottom, top}));
    EXPECT_EQ(navigator->topRoute(), top);
    EXPECT_TRUE(top->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return b.completions == 1; }));
    EXPECT_EQ(b.result, QVariant(7));

    // The panel's owner deletes it: its route goes too, without a result.
    delete bottom->panel();
    ASSERT_TRUE(test::waitUntil([&] { return a.completions == 1; }));
    EXPECT_FALSE(a.result.isValid());
    EXPECT_EQ(navigator->routes(), QList<NavigatorRoute*>{top});

    // The window goes away with a route open: its wait still ends, once.
    delete navigator;
    navigator = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return c.completions == 1; }));
    // Late deletions and one more turn give a wait the chance to end a second time before the
    // total is checked: one completion for each of three routes makes 3.
    flushDeletes();
    test::settle();
    EXPECT_EQ(a.completions + b.completions + c.completions, 3);
}

// The end of a run: every route of the window closes without a result, busy ones too, and every
// wait ends on the next turn of the event loop.
TEST_F(RootNavigatorTest, ClosingAllRoutesOfAWindowEndsEveryWaitWhateverTheRouteSays) {
    Outcome a, b, overlaid;
    open("a", a);
    RouteOptions busy;
    busy.mayClose = [] { return false; };
    open("b", b, busy);
    // Another window, whose navigator was laid over it on first use.
    QWidget otherWindow;
    otherWindow.resize(400, 300);
    // No navigator was placed in this window, so asking for one creates it.
    auto* overlay = RootNavigator::of(&otherWindow);
    ASSERT_NE(overlay, navigator);
    auto overlayWait = overlay->push(new Panel(QStringLiteral("o")));
    tasks.push_back(record(std::move(overlayWait), &overlaid));

    // The count includes the route whose mayClose refuses, because this call closes routes without
    // heeding the answer.
    EXPECT_EQ(RootNavigator::closeAllRoutes(&window), 2);
    EXPECT_TRUE(navigator->routes().isEmpty());
    EXPECT_EQ(overlay->routes().size(), 1) << "another window's route stays";
    ASSERT_TRUE(test::waitUntil([&] { return a.completions == 1 && b.completions == 1; }));
    EXPECT_FALSE(a.result.isValid());
    EXPECT_FALSE(b.result.isValid());
    EXPECT_EQ(RootNavigator::closeAllRoutes(&otherWindow), 1);
    ASSERT_TRUE(test::waitUntil([&] { return overlaid.completions == 1; }));
    EXPECT_EQ(RootNavigator::closeAllRoutes(&window), 0) << "nothing left to close";
    EXPECT_EQ(RootNavigator::closeAllRoutes(nullptr), 0);
}

TEST_F(RootNavigatorTest, TabStaysInsideTheTopRoute) {
    // A focusable field under the route gives Tab somewhere to escape to if focus were not held
    // inside the panel.
    auto* beneath = new QLineEdit(base);
    beneath->show();
    window.activateWindow();
    // QApplication reports no focus widget while none of its windows is active, so the focus
    // checks below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* panel = new QWidget;
    panel->setFixedSize(300, 100);
    auto* row = new QVBoxLayout(panel);
    auto* one = new QLineEdit(panel);
    auto* two = new QLineEdit(panel);
    row->addWidget(one);
    row->addWidget(two);
    auto wait = navigator->push(panel);
    one->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), one);
    QWidget* seen[4] = {};
    // Each Tab goes to whichever widget has focus at that moment. Starting from one, four presses
    // go round twice: two, one, two, one.
    for (auto*& w : seen) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        w = QApplication::focusWidget();
    }
    EXPECT_EQ(seen[0], two);
    EXPECT_EQ(seen[1], one);
    EXPECT_EQ(seen[2], two);
    EXPECT_EQ(seen[3], one);
    navigator->pop(NavigatorRoute::of(panel));
}

TEST(RootNavigatorOf, AWindowWithoutANavigatorGetsOneLaidOverIt) {
    QWidget window;
    window.resize(640, 480);
    auto* inside = new QLabel("x", &window);
    window.show();
    auto* navigator = RootNavigator::of(inside);
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(RootNavigator::of(&window), navigator);
    // A laid-over navigator stays hidden while it has no routes, so it does not cover the window's
    // own content.
    EXPECT_FALSE(navigator->isVisible());
    auto wait = navigator->push(new Panel("p"));
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_EQ(navigator->geometry(), window.rect());
    // The overlay is in no layout of this window, so it has to follow the window's size by itself.
    window.resize(700, 500);
    EXPECT_EQ(navigator->geometry(), window.rect());
    navigator->pop(navigator->topRoute());
    EXPECT_FALSE(navigator->isVisible());
    EXPECT_EQ(RootNavigator::of(nullptr), nullptr);
}

}  // namespace
}  // namespace zv
