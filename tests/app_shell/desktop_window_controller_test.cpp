/*
 * Checks the desktop window controller against fake window managers. Commands flow from the
 * controller into a fake, which records them; notifications flow the other way, when a test calls
 * the registered listener, and come out as events. DesktopFixture serves the tests of ordinary
 * behaviour, with a fake whose state is set through plain fields. The lifetime test uses
 * HeldQueryWindowManager instead, which can stop a coroutine in the middle of a query, and keeps
 * its records in a ManagerJournal that outlives the controller.
 */
#include "app/windowing/data/services/desktop_window_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "shell_fakes.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Records every facility call in order; answers from plain fields; can fail its queries.
class FakeDesktopWindowManager : public DesktopWindowManager {
public:
    std::vector<QString> calls;
    DesktopWindowListener* listener = nullptr;
    DesktopWindowOptions options;
    QSizeF size{1188, 720};
    QPointF position{40, 50};
    bool maximized = false;
    bool minimized = false;
    // Makes the four queries below throw. Inside a coroutine the exception is kept in the task and
    // reaches the controller when it awaits the result.
    bool failQueries = false;
    std::vector<QSizeF> setSizes;
    std::vector<WindowResizeDirection> resizes;

    QCoro::Task<> ensureInitialized() override {
        calls.push_back("ensureInitialized");
        co_return;
    }
    void addListener(DesktopWindowListener* l) override {
        calls.push_back("addListener");
        listener = l;
    }
    void removeListener(DesktopWindowListener* l) override {
        calls.push_back("removeListener");
        // Cleared only for the registered listener, so a null listener later proves that the
        // controller removed itself.
        if (listener == l) listener = nullptr;
    }
    QCoro::Task<> waitUntilReadyToShow(const DesktopWindowOptions& o,
                                       std::function<void()> onReady) override {
        calls.push_back("waitUntilReadyToShow");
        options = o;
        // Runs the callback at once, so whatever it asks for is recorded right after this call.
        onReady();
        co_return;
    }
    QCoro::Task<> setMinimumSize(QSizeF s) override {
        calls.push_back(QStringLiteral("setMinimumSize %1x%2").arg(s.width()).arg(s.height()));
        co_return;
    }
    QCoro::Task<> setPreventClose(bool p) override {
        // The bool is written as a number, hence "setPreventClose 1" and "setPreventClose 0" in
        // the expected lists.
        calls.push_back(QStringLiteral("setPreventClose %1").arg(p));
        co_return;
    }
    QCoro::Task<> show() override {
        calls.push_back("show");
        co_return;
    }
    QCoro::Task<> close() override {
        calls.push_back("close");
        co_return;
    }
    // Unlike the commands, the queries leave no trace in calls, so the expected lists hold
    // commands only and do not depend on how often the state is asked for.
    QCoro::Task<QSizeF> getSize() override {
        if (failQueries) throw StateError("gone");
        co_return size;
    }
    QCoro::Task<QPointF> getPosition() override {
        if (failQueries) throw StateError("gone");
        co_return position;
    }
    QCoro::Task<bool> isMaximized() override {
        if (failQueries) throw StateError("gone");
        co_return maximized;
    }
    QCoro::Task<bool> isMinimized() override {
        if (failQueries) throw StateError("gone");
        co_return minimized;
    }
    QCoro::Task<> maximize() override {
        // Only recorded: neither this nor unmaximize changes the maximized field or notifies the
        // listener. Tests set the field themselves.
        calls.push_back("maximize");
        co_return;
    }
    QCoro::Task<> unmaximize() override {
        calls.push_back("unmaximize");
        co_return;
    }
    QCoro::Task<> restore() override {
        calls.push_back("restore");
        co_return;
    }
    QCoro::Task<> minimize() override {
        calls.push_back("minimize");
        co_return;
    }
    QCoro::Task<> startDragging() override {
        calls.push_back("startDragging");
        co_return;
    }
    QCoro::Task<> startResizing(WindowResizeDirection edge) override {
        // Kept apart from calls, together with the edge, so that tests can compare the direction.
        resizes.push_back(edge);
        co_return;
    }
    QCoro::Task<> setSize(QSizeF s) override {
        setSizes.push_back(s);
        // Later size queries answer with the new size, but the listener is not told, so setting a
        // size causes no further resize notification here.
        size = s;
        co_return;
    }
};

struct DesktopFixture : ::testing::Test {
    // Owned by the controller, which takes it over below; this pointer is valid only as long as
    // the controller lives. It has to be declared before the controller, because members are
    // initialized in order of declaration.
    FakeDesktopWindowManager* wm = new FakeDesktopWindowManager;
    std::vector<int> exits;
    std::unique_ptr<DesktopWindowController> controller = std::make_unique<DesktopWindowController>(
        std::unique_ptr<DesktopWindowManager>(wm), [this](int s) { exits.push_back(s); },
        DesktopWindowController::Timing{5, 1});
    std::vector<AppWindowEvent> events;

    void SetUp() override {
        // Connected before initialize is called, so the exact event counts in the tests also show
        // that initializing emits nothing.
        QObject::connect(controller.get(), &WindowController::events, controller.get(),
                         [this](const AppWindowEvent& e) { events.push_back(e); });
    }
    void initialized() { test::await(controller->initialize()); }
};

// What a manager was asked, kept outside it: the manager goes with its controller.
struct ManagerJournal {
    std::vector<QString> asked;
    // The name of the one query to hold; all other queries are answered at once.
    QString held;
    test::Gate gate;
};

// Answers the window queries from the journal's side and holds the one named there.
class HeldQueryWindowManager : public FakeDesktopWindowManager {
public:
    explicit HeldQueryWindowManager(std::shared_ptr<ManagerJournal> journal) : journal_(std::move(journal)) {}

    QCoro::Task<bool> isMaximized() override {
        return answer(journal_, QStringLiteral("isMaximized"), false);
    }
    QCoro::Task<bool> isMinimized() override {
        return answer(journal_, QStringLiteral("isMinimized"), false);
    }
    QCoro::Task<QSizeF> getSize() override {
        return answer(journal_, QStringLiteral("getSize"), QSizeF(2000, 900));
    }
    QCoro::Task<QPointF> getPosition() override {
        return answer(journal_, QStringLiteral("getPosition"), QPointF(1, 2));
    }
    QCoro::Task<> startDragging() override { return note(journal_, QStringLiteral("startDragging")); }
    QCoro::Task<> unmaximize() override { return note(journal_, QStringLiteral("unmaximize")); }
    QCoro::Task<> restore() override { return note(journal_, QStringLiteral("restore")); }
    QCoro::Task<> setSize(QSizeF) override { return note(journal_, QStringLiteral("setSize")); }

private:
    template <class T>
    static QCoro::Task<T> answer(std::shared_ptr<ManagerJournal> journal, QString name, T value) {
        // Noted before waiting, which lets the test see that the query has been reached.
        journal->asked.push_back(name);
        if (name == journal->held) {
            auto passed = journal->gate.pass();
            co_await std::move(passed);
        }
        co_return value;
    }
    static QCoro::Task<> note(std::shared_ptr<ManagerJournal> journal, QString name) {
        // Any command given after the controller's deletion would land here and lengthen the list
        // the test compares.
        journal->asked.push_back(name);
        co_return;
    }

    std::shared_ptr<ManagerJournal> journal_;
};

// A controller deleted (with its window manager) while one of its coroutines waits is not touched
// when the answer arrives: nothing more is asked of the manager. (Built with AddressSanitizer, any
// access to the deleted controller or manager fails the run.)
TEST(DesktopWindowControllerLifetime, DeletedWhileAwaitingIsNotTouchedAfterResuming) {
    struct Case {
        const char* name;
        const char* held;
        // Returns the started task, or nothing where the controller runs the coroutine by itself
        // and hands out no task.
        std::function<std::optional<QCoro::Task<>>(DesktopWindowController&)> start;
    };
    const Case cases[] = {
        {"initialize", "isMinimized",
         [](DesktopWindowController& c) -> std::optional<QCoro::Task<>> {
             // Turns the call into a Task without a result, so that all cases fit one type. The
             // controller is a parameter and not a capture, since a coroutine keeps its parameters
             // in its frame while a lambda's captures end with the lambda.
             auto run = [](DesktopWindowController& c) -> QCoro::Task<> { co_await c.initialize(); };
             return run(c);
         }},
        {"startDragging", "isMinimized",
         [](DesktopWindowController& c) -> std::optional<QCoro::Task<>> {
             auto run = [](DesktopWindowController& c) -> QCoro::Task<> { co_await c.startDragging(); };
             return run(c);
         }},
        {"restore", "isMaximized",
         [](DesktopWindowController& c) -> std::optional<QCoro::Task<>> {
             auto run = [](DesktopWindowController& c) -> QCoro::Task<> { co_await c.restore(); };
             return run(c);
         }},
        // The size report of a resize notification, held at its size query.
        {"onWindowResize", "getSize",
         [](DesktopWindowController& c) -> std::optional<QCoro::Task<>> {
             c.onWindowResize();
             return std::nullopt;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto journal = std::make_shared<ManagerJournal>();
        auto controller = std::make_unique<DesktopWindowController>(
            std::make_unique<HeldQueryWindowManager>(journal), [](int) {},
            DesktopWindowController::Timing{5, 1});
        // The name and the gate are set before the start, because the coroutine may reach the
        // query during the call itself.
        journal->held = QString::fromLatin1(c.held);
        journal->gate.armed = true;
        auto task = c.start(*controller);
        // From here on the coroutine is known to be waiting: the held query is the last one asked.
        ASSERT_TRUE(test::waitUntil(
            [&] { return journal->asked.size() > 0 && journal->asked.back() == journal->held; }));
        // A copy, to be compared with the list after the coroutine has resumed.
        const auto asked = journal->asked;

        // The order is the point of the test: the controller and its manager go first, and only
        // then does the gate let the answer through to the waiting coroutine.
        controller.reset();
        journal->gate.open();
        test::settle();
        if (task) {
            // The coroutine must still run to its end, and not hang because its controller is
            // gone.
            EXPECT_TRUE(task->isReady());
        }
        EXPECT_EQ(journal->asked, asked);
    }
}

TEST_F(DesktopFixture, InitializePreparesTheWindowOnceAndAnswersTheState) {
    // Differs from the 1188 x 720 asked for in the options, so the returned state is seen to hold
    // the manager's answer and not the requested size.
    wm->size = QSizeF(1300, 800);
    const AppWindowState s = test::await(controller->initialize());
    EXPECT_EQ(wm->calls, (std::vector<QString>{"ensureInitialized", "addListener", "waitUntilReadyToShow",
                                               "setMinimumSize 1188x720", "setPreventClose 1", "show"}));
    EXPECT_TRUE(wm->options.hiddenTitleBarKeepButtons);
    EXPECT_EQ(wm->options.size, QSizeF(1188, 720));
    EXPECT_EQ(wm->options.minimumSize, QSizeF(1188, 720));
    EXPECT_EQ(wm->options.backgroundColor.alpha(), 0);
    EXPECT_EQ(wm->options.title, "ZantriViewer");
    EXPECT_TRUE(s.isInitialized);
    EXPECT_EQ(s.size, QSizeF(1300, 800));
    EXPECT_EQ(s.position, QPointF(40, 50));

    wm->calls.clear();
    // A second call repeats no command, neither adding the listener nor showing the window again.
    test::await(controller->initialize());
    EXPECT_TRUE(wm->calls.empty());
}

TEST_F(DesktopFixture, FailingQueriesFallBack) {
    initialized();
    wm->failQueries = true;
    EXPECT_EQ(test::await(controller->getCurrentSize()), QSizeF(1188, 720));
    // The fake's own position is (40, 50), so (0, 0) can only be the fallback.
    EXPECT_EQ(test::await(controller->getCurrentPosition()), QPointF(0, 0));
    EXPECT_FALSE(test::await(controller->isMaximized()));
    EXPECT_FALSE(test::await(controller->isMinimized()));
}

TEST_F(DesktopFixture, ResizeIsReportedAndConstrainedAfterTheDelay) {
    initialized();
    wm->size = QSizeF(2000, 1000);
    wm->listener->onWindowResize();
    ASSERT_TRUE(test::waitUntil([&] { return !wm->setSizes.empty(); }));
    // The policy keeps the width and derives the height from the ratio 1188:720, which is 1.65:
    // 2000 / 1.65 = 1212.12.
    EXPECT_NEAR(wm->setSizes[0].height(), 1212.12, 0.01);
    EXPECT_EQ(wm->setSizes[0].width(), 2000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].size, QSizeF(2000, 1000));         // the size as the window system reported it
    EXPECT_NEAR(events[1].size->height(), 1212.12, 0.01);  // then the policy's size
}

TEST_F(DesktopFixture, SizesInsideThePolicyAndMaximizedWindowsAreLeftAlone) {
    initialized();
    // At this width the ratio asks for 1189 / 1.65 = 720.61. The height is about 0.4 off, which is
    // close enough to be left alone.
    wm->size = QSizeF(1189, 720.2);
    wm->listener->onWindowResize();
    ASSERT_TRUE(test::waitUntil([&] { return !controller->constraintPending(); }));
    test::settle();
    wm->maximized = true;
    // Far from the ratio, which would ask for a height of 1163.6, so only the maximized state
    // keeps this size from being corrected.
    wm->size = QSizeF(1920, 1080);
    wm->listener->onWindowResize();
    ASSERT_TRUE(test::waitUntil([&] { return !controller->constraintPending(); }));
    // Leaves time for a resize that was started when the delay ran out; the pending flag alone
    // does not show that nothing follows.
    test::settle();
    EXPECT_TRUE(wm->setSizes.empty());
    EXPECT_EQ(events.size(), 2u);  // both changes are still reported
}

TEST_F(DesktopFixture, MaximizingDropsAPendingConstraint) {
    initialized();
    wm->size = QSizeF(2000, 1000);
    wm->listener->onWindowResize();
    EXPECT_TRUE(controller->constraintPending());
    // First way to drop it: the window system reports the maximizing. The second, below, is the
    // controller's own maximize, for which the fake sends no notification.
    wm->listener->onWindowMaximize();
    EXPECT_FALSE(controller->constraintPending());

    wm->listener->onWindowResize();
    test::await(controller->maximize());
    EXPECT_FALSE(controller->constraintPending());
    // The fake still answers that it is not maximized and is 2000 x 1000, so a constraint that was
    // not dropped would set a size in this time.
    test::settle();
    EXPECT_TRUE(wm->setSizes.empty());
}

TEST_F(DesktopFixture, NotificationsBecomeEvents) {
    initialized();
    wm->listener->onWindowRestore();
    wm->listener->onWindowUnmaximize();
    wm->listener->onWindowMinimize();
    wm->listener->onWindowBlur();
    wm->listener->onWindowFocus();
    wm->listener->onWindowClose();
    wm->listener->onWindowMove();
    // The move event carries a position that has to be queried first, so it may come later than
    // the notification.
    test::settle();
    ASSERT_EQ(events.size(), 7u);
    const AppWindowEventType expected[] = {
        AppWindowEventType::restored,     AppWindowEventType::restored,
        AppWindowEventType::minimized,    AppWindowEventType::focusChanged,
        AppWindowEventType::focusChanged, AppWindowEventType::closeRequested,
        AppWindowEventType::moved};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(events[i].type, expected[i]) << i;
    // Restore and unmaximize are both reported as restored, without a size.
    EXPECT_FALSE(events[0].size.has_value());
    EXPECT_EQ(events[3].isFocused, false);
    EXPECT_EQ(events[4].isFocused, true);
    EXPECT_EQ(events[6].position, QPointF(40, 50));
}

TEST_F(DesktopFixture, DragAndResizeAreRefusedWhenMaximizedOrMinimized) {
    initialized();
    EXPECT_TRUE(test::await(controller->startDragging()));
    EXPECT_TRUE(test::await(controller->startResize(WindowResizeDirection::bottomLeft, 1188, 720)));
    EXPECT_EQ(wm->resizes, std::vector<WindowResizeDirection>{WindowResizeDirection::bottomLeft});
    wm->maximized = true;
    EXPECT_FALSE(test::await(controller->startDragging()));
    wm->maximized = false;
    wm->minimized = true;
    EXPECT_FALSE(test::await(controller->startResize(WindowResizeDirection::top, 1188, 720)));
    // One drag and one resize got through, those made in the normal state. A refused call answers
    // false and never reaches the manager.
    EXPECT_EQ(std::count(wm->calls.begin(), wm->calls.end(), "startDragging"), 1);
    EXPECT_EQ(wm->resizes.size(), 1u);
}

TEST_F(DesktopFixture, RestoreUnmaximizesAMaximizedWindow) {
    initialized();
    wm->maximized = true;
    test::await(controller->restore());
    // Reset by hand, as the fake's unmaximize leaves the field set.
    wm->maximized = false;
    test::await(controller->restore());
    EXPECT_EQ(wm->calls.back(), "restore");
    // The last two commands belong to one restore each: unmaximize alone for the maximized window,
    // restore alone for the other.
    EXPECT_EQ(wm->calls[wm->calls.size() - 2], "unmaximize");
}

TEST_F(DesktopFixture, CloseReleasesTheWindowThenExitsWithZero) {
    initialized();
    wm->calls.clear();
    test::await(controller->close());
    // The listener goes first and the close prevention is lifted before close, which would
    // otherwise meet the hold that initialize put on the window.
    EXPECT_EQ(wm->calls, (std::vector<QString>{"removeListener", "setPreventClose 0", "close"}));
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(DesktopFixture, CloseBeforeInitializeOnlyExits) {
    test::await(controller->close());
    // Nothing was set up, so there is nothing to release and the manager is not touched.
    EXPECT_TRUE(wm->calls.empty());
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(DesktopFixture, NothingIsEmittedAfterDispose) {
    initialized();
    test::await(controller->dispose());
    EXPECT_EQ(wm->listener, nullptr);
    // Called on the controller directly, because the manager no longer has a listener to call. The
    // controller itself must drop the notification.
    controller->onWindowMinimize();
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace zv
