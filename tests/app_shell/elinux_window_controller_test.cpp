/*
 * Runs ElinuxWindowController against a scripted window plug-in. FakePaneward is installed as the
 * platform instance; a test changes its fields to imitate a window that changed, or sends plug-in
 * events through its stream, and then compares the recorded commands with the AppWindowEvents the
 * fixture collected. Polling and size constraints run on timers, so those results are awaited,
 * while translated plug-in events are checked straight after sending. The deletion case holds a
 * query at a gate to destroy the controller while a coroutine is suspended.
 */
#include "app/windowing/data/services/elinux_window_controller.h"

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "shell_fakes.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Plays the window-control plug-in: answers from plain fields and records the commands.
class FakePaneward : public PanewardPlatform {
public:
    // Holds the commands as text in the order they arrive. Resize requests go to resizes instead,
    // so a check that nothing was sent has to look at both.
    std::vector<QString> calls;
    // An empty optional stands for a plug-in that has no answer, whereas failSizeQuery makes the
    // size query throw. The controller has to cope with both.
    std::optional<QSizeF> size = QSizeF(1188, 720);
    std::optional<QPointF> position = QPointF(7, 8);
    bool maximized = false;
    bool minimized = false;
    bool failSizeQuery = false;
    bool dragAnswer = true;
    std::vector<QSize> setSizes;
    std::vector<std::tuple<int, int, int>> resizes;
    WindowEventStream stream;
    // Every query in order, and one query the gate holds while armed.
    std::vector<QString> queries;
    QString heldQuery;
    test::Gate hold;

    // The name is recorded before the gate, so a test can see that a question was asked while its
    // answer is still held back. It is passed by value because the coroutine may stay suspended
    // after the caller's string is gone.
    QCoro::Task<> query(QString name) {
        queries.push_back(name);
        if (name == heldQuery) co_await hold.pass();
    }

    QCoro::Task<bool> startWindowDrag() override {
        calls.push_back("startWindowDrag");
        co_return dragAnswer;
    }
    QCoro::Task<bool> startWindowResize(int direction, int minWidth, int minHeight) override {
        resizes.emplace_back(direction, minWidth, minHeight);
        co_return true;
    }
    QCoro::Task<bool> isWindowMinimized() override {
        auto asked = query(QStringLiteral("isWindowMinimized"));
        co_await std::move(asked);
        co_return minimized;
    }
    QCoro::Task<bool> isWindowMaximized() override {
        auto asked = query(QStringLiteral("isWindowMaximized"));
        co_await std::move(asked);
        co_return maximized;
    }
    QCoro::Task<bool> minimizeWindow() override {
        calls.push_back("minimizeWindow");
        co_return true;
    }
    QCoro::Task<bool> maximizeWindow() override {
        calls.push_back("maximizeWindow");
        co_return true;
    }
    QCoro::Task<bool> restoreWindow() override {
        calls.push_back("restoreWindow");
        co_return true;
    }
    QCoro::Task<std::optional<QPointF>> getWindowPosition() override {
        auto asked = query(QStringLiteral("getWindowPosition"));
        co_await std::move(asked);
        // Read after the gate, so the answer is the field's value at the time of resuming, not at
        // the time of asking.
        co_return position;
    }
    QCoro::Task<std::optional<QSizeF>> getWindowSize() override {
        auto asked = query(QStringLiteral("getWindowSize"));
        co_await std::move(asked);
        if (failSizeQuery) throw PlatformException(QStringLiteral("no_window"));
        co_return size;
    }
    QCoro::Task<bool> setWindowSize(int width, int height) override {
        setSizes.emplace_back(width, height);
        // The size is kept twice: in setSizes for exact comparison, and here as text to show its
        // place among the other commands.
        calls.push_back(QStringLiteral("setWindowSize %1x%2").arg(width).arg(height));
        co_return true;
    }
    QCoro::Task<bool> setWindowTitle(const QString& title) override {
        calls.push_back("setWindowTitle " + title);
        co_return true;
    }
    WindowEventStream& windowEvents() override { return stream; }

    void send(WindowEvent e) { emit stream.event(e); }
};

struct ElinuxFixture : ::testing::Test {
    // Observes the fake without owning it; ownership moves to PanewardPlatform in SetUp.
    FakePaneward* plugin = nullptr;
    std::vector<int> exits;
    std::unique_ptr<ElinuxWindowController> controller;
    std::vector<AppWindowEvent> events;

    void SetUp() override {
        auto fake = std::make_unique<FakePaneward>();
        plugin = fake.get();
        PanewardPlatform::setInstance(std::move(fake));
        // The exit callback records the code instead of ending the process, which would take the
        // test run with it.
        controller = std::make_unique<ElinuxWindowController>([this](int s) { exits.push_back(s); },
                                                              ElinuxWindowController::Timing{2, 5});
        // The controller is also the context object, so this connection ends when the controller
        // is deleted.
        QObject::connect(controller.get(), &WindowController::events, controller.get(),
                         [this](const AppWindowEvent& e) { events.push_back(e); });
    }
    // The events vector is declared last and would be destroyed before the controller. Deleting
    // the controller here ensures its callbacks cannot write into a vector that is already gone.
    void TearDown() override { controller.reset(); }
    void initialized() { test::await(controller->initialize()); }
};

TEST_F(ElinuxFixture, InitializeTitlesAndSizesTheWindowAndStartsPolling) {
    plugin->maximized = true;
    const AppWindowState s = test::await(controller->initialize());
    ASSERT_GE(plugin->calls.size(), 2u);
    EXPECT_EQ(plugin->calls[0], "setWindowTitle ZantriViewer");
    EXPECT_EQ(plugin->calls[1], "setWindowSize 1188x720");
    EXPECT_TRUE(controller->polling());
    EXPECT_TRUE(s.isInitialized);
    EXPECT_TRUE(s.isMaximized);
    EXPECT_EQ(s.position, QPointF(7, 8));

    // A second initialize() must send no commands, so the title and size are not applied again.
    plugin->calls.clear();
    test::await(controller->initialize());
    EXPECT_TRUE(plugin->calls.empty());
}

TEST_F(ElinuxFixture, PollingReportsAnUnreportedResizeAndConstrainsIt) {
    initialized();
    // Drops the size set by initialize(), so that element 0 below is the one produced by the
    // constraint.
    plugin->setSizes.clear();
    plugin->size = QSizeF(2000, 1000);
    ASSERT_TRUE(test::waitUntil([&] { return !plugin->setSizes.empty(); }));
    // The window keeps the ratio 1188 / 720 = 1.65, so a width of 2000 calls for a height of 2000
    // / 1.65 = 1212.12. The plug-in receives 1212, while the second event keeps the fraction.
    EXPECT_EQ(plugin->setSizes[0], QSize(2000, 1212));  // whole numbers for the plug-in
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].type, AppWindowEventType::resized);
    EXPECT_EQ(events[0].size, QSizeF(2000, 1000));
    EXPECT_NEAR(events[1].size->height(), 1212.12, 0.01);
}

TEST_F(ElinuxFixture, ChangesWithinOnePixelAreNotReported) {
    initialized();
    // The differences are 0.6 and 0.9, both below one pixel.
    plugin->size = QSizeF(1188.6, 720.9);
    test::settle();
    ASSERT_TRUE(test::waitUntil([&] { return !controller->constraintPending(); }));
    test::settle();
    EXPECT_TRUE(events.empty());
}

TEST_F(ElinuxFixture, PluginEventsAreTranslated) {
    initialized();
    const auto ignoredBefore = events.size();
    plugin->send(WindowEvent{WindowEventType::resized, std::nullopt, std::nullopt, std::nullopt});
    plugin->send(WindowEvent{WindowEventType::moved, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(events.size(), ignoredBefore);  // without size / position: nothing at all
    EXPECT_FALSE(controller->constraintPending());

    plugin->send(WindowEvent{WindowEventType::moved, std::nullopt, QPointF(30, 40), std::nullopt});
    plugin->send(WindowEvent{WindowEventType::minimized, std::nullopt, std::nullopt, std::nullopt});
    plugin->send(WindowEvent{WindowEventType::restored, std::nullopt, std::nullopt, std::nullopt});
    plugin->send(WindowEvent{WindowEventType::focusChanged, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_EQ(events.size(), ignoredBefore + 4);
    EXPECT_EQ(events[ignoredBefore].position, QPointF(30, 40));
    EXPECT_EQ(events[ignoredBefore + 1].type, AppWindowEventType::minimized);
    EXPECT_EQ(events[ignoredBefore + 2].type, AppWindowEventType::restored);
    // An event that does not say whether the window has focus is passed on with the value unset
    // rather than as false.
    EXPECT_FALSE(events[ignoredBefore + 3].isFocused.has_value());
    // The last known position serves when the plug-in cannot answer.
    plugin->position.reset();
    EXPECT_EQ(test::await(controller->getCurrentPosition()), QPointF(30, 40));
}

TEST_F(ElinuxFixture, MaximizedEventDropsThePendingConstraint) {
    initialized();
    plugin->size = QSizeF(2000, 1000);
    plugin->send(WindowEvent{WindowEventType::resized, QSizeF(2000, 1000), std::nullopt, std::nullopt});
    EXPECT_TRUE(controller->constraintPending());
    // Changed before the event is sent, so that a query made by a poll agrees with what the event
    // says.
    plugin->maximized = true;
    plugin->send(WindowEvent{WindowEventType::maximized, QSizeF(1920, 1080), std::nullopt, std::nullopt});
    EXPECT_FALSE(controller->constraintPending());
    EXPECT_EQ(events.back().type, AppWindowEventType::maximized);
    EXPECT_EQ(events.back().size, QSizeF(1920, 1080));
}

TEST_F(ElinuxFixture, SizeQueriesFallBackToTheLastKnownOrDefaultSize) {
    plugin->failSizeQuery = true;
    // Nothing has been initialised or reported yet, so the fallback is the default size. A
    // throwing query and an empty answer lead to the same result.
    EXPECT_EQ(test::await(controller->getCurrentSize()), QSizeF(1188, 720));
    plugin->failSizeQuery = false;
    plugin->size.reset();
    EXPECT_EQ(test::await(controller->getCurrentSize()), QSizeF(1188, 720));
    test::await(controller->initialize());
    // The size carried by this event becomes the last known one, and the failing query below then
    // returns 1400x900 instead of the default.
    plugin->send(WindowEvent{WindowEventType::restored, QSizeF(1400, 900), std::nullopt, std::nullopt});
    plugin->failSizeQuery = true;
    EXPECT_EQ(test::await(controller->getCurrentSize()), QSizeF(1400, 900));
}

TEST_F(ElinuxFixture, DragAndResizeGoToThePluginUnlessMaximizedOrMinimized) {
    initialized();
    plugin->dragAnswer = false;
    EXPECT_FALSE(test::await(controller->startDragging()));  // the plug-in's own answer
    EXPECT_TRUE(test::await(controller->startResize(WindowResizeDirection::bottomRight, 1188, 720)));
    ASSERT_EQ(plugin->resizes.size(), 1u);
    // The direction reaches the plug-in as an integer, 8 for bottomRight, followed by the minimum
    // width and height unchanged.
    EXPECT_EQ(plugin->resizes[0], std::make_tuple(8, 1188, 720));
    plugin->minimized = true;
    EXPECT_FALSE(test::await(controller->startResize(WindowResizeDirection::left, 1188, 720)));
    // The count stays at one, so the refusal was made before the plug-in was asked to resize.
    EXPECT_EQ(plugin->resizes.size(), 1u);
}

TEST_F(ElinuxFixture, CloseDisposesThenExitsAndNothingIsEmittedAfterwards) {
    initialized();
    test::await(controller->close());
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(controller->polling());
    const auto before = events.size();
    // The controller object still exists at this point; it is the disposal inside close() that
    // must stop the event from being passed on.
    plugin->send(WindowEvent{WindowEventType::minimized, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(events.size(), before);
}

// A controller deleted while one of its coroutines waits for the plug-in is not touched when the
// answer arrives: the coroutine ends at once, asking the plug-in nothing more. (Built with
// AddressSanitizer, any access to the deleted controller fails the run.)
TEST_F(ElinuxFixture, DeletedWhileAwaitingIsNotTouchedAfterResuming) {
    struct Case {
        const char* name;
        const char* heldQuery;
        bool initializeFirst;
        // Returns the running coroutine, or nothing when the controller's own timer is what asks
        // the query.
        std::function<std::optional<QCoro::Task<>>(ElinuxWindowController&)> start;
    };
    const Case cases[] = {
        {"initialize", "getWindowSize", false,
         [](ElinuxWindowController& c) -> std::optional<QCoro::Task<>> {
             // The controller is a parameter and not a capture. A coroutine keeps its parameters
             // in its frame, but captures live in the lambda object, which is destroyed as soon as
             // start returns.
             auto run = [](ElinuxWindowController& c) -> QCoro::Task<> { co_await c.initialize(); };
             return run(c);
         }},
        {"startResize", "isWindowMinimized", true,
         [](ElinuxWindowController& c) -> std::optional<QCoro::Task<>> {
             auto run = [](ElinuxWindowController& c) -> QCoro::Task<> {
                 co_await c.startResize(WindowResizeDirection::right, 800, 600);
             };
             return run(c);
         }},
        // The poll timer's own tick, which resizes and constrains once it has the new size.
        {"pollTick", "getWindowSize", true,
         [](ElinuxWindowController&) -> std::optional<QCoro::Task<>> { return std::nullopt; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass deleted its controller, so each pass builds a new fake and a new
        // controller.
        SetUp();
        if (c.initializeFirst) initialized();
        // Differs from the initial 1188x720, so a poll that carried on after the held query would
        // have a resize to report and constrain.
        plugin->size = QSizeF(2000, 1000);
        plugin->queries.clear();
        plugin->heldQuery = QString::fromLatin1(c.heldQuery);
        plugin->hold.armed = true;
        auto task = c.start(*controller);
        // The poll case starts no task, so the wait lasts until the timer has asked its question.
        ASSERT_TRUE(test::waitUntil([&] { return !plugin->queries.empty(); }));
        ASSERT_EQ(plugin->queries.back(), plugin->heldQuery);
        // These counts are taken while the coroutine is suspended; any later growth would mean it
        // went on working after the deletion.
        const auto asked = plugin->queries.size();
        const auto commands = plugin->calls.size();
        plugin->resizes.clear();

        // The deletion must come before the gate opens, otherwise the answer would reach a live
        // controller and prove nothing.
        controller.reset();
        plugin->hold.open();
        test::settle();
        if (task) {
            // The waiting caller must also complete; a coroutine left suspended for good would
            // pass the other checks unnoticed.
            EXPECT_TRUE(task->isReady());
        }
        EXPECT_EQ(plugin->queries.size(), asked);
        EXPECT_EQ(plugin->calls.size(), commands);
        EXPECT_TRUE(plugin->resizes.empty());
    }
}

TEST(PanewardPlatformTest, RefusesAnEmptyImplementation) {
    EXPECT_THROW(PanewardPlatform::setInstance(nullptr), ArgumentError);
}

}  // namespace
}  // namespace zv
