#include "app/windowing/presentation/providers/window_state_notifier.h"

#include <gtest/gtest.h>

#include "app/windowing/domain/services/window_close_confirmation.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "shell_fakes.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::FakeWindowController;

struct NotifierFixture : ::testing::Test {
    std::vector<std::string> journal;
    // Both outlive the notifier, as the container's do.
    FakeWindowController controller;
    AppCleanupRegistry cleanup{50, 1};
    std::unique_ptr<WindowStateNotifier> notifier;

    void SetUp() override {
        controller.journal = &journal;
        notifier = std::make_unique<WindowStateNotifier>(controller, cleanup);
    }
    void initialized() { test::await(notifier->initialize()); }
};

TEST_F(NotifierFixture, InitializeTwiceRunsTheControllerOnceAndBothCallersWait) {
    controller.gate.armed = true;
    bool firstDone = false, secondDone = false;
    // Coroutine parameters live in the frame; captures of a temporary lambda would not.
    auto caller = [](WindowStateNotifier* n, bool* done) -> QCoro::Task<> {
        co_await n->initialize();
        *done = true;
    };
    auto first = caller(notifier.get(), &firstDone);
    auto second = caller(notifier.get(), &secondDone);
    test::settle();
    EXPECT_FALSE(firstDone);
    EXPECT_FALSE(secondDone);
    EXPECT_FALSE(notifier->state().isInitialized);
    controller.gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(controller.initializeCalls, 1);
    EXPECT_TRUE(notifier->state().isInitialized);
    EXPECT_EQ(notifier->state().position, QPointF(10, 20));
}

TEST_F(NotifierFixture, FailedInitializeOnlyMarksInitialized) {
    controller.failInitialize = true;
    initialized();
    const auto& s = notifier->state();
    EXPECT_TRUE(s.isInitialized);
    EXPECT_EQ(s.size, QSizeF(0, 0));
    EXPECT_FALSE(s.isMaximized);
    EXPECT_TRUE(s.isFocused);
}

struct EventCase {
    const char* name;
    AppWindowEvent event;
    std::function<void(const AppWindowState&)> check;
};

TEST_F(NotifierFixture, ControllerEventsBecomeState) {
    initialized();
    const std::vector<EventCase> cases = {
        {"resized with size",
         {AppWindowEventType::resized, QSizeF(1500, 900), {}, {}},
         [](const AppWindowState& s) { EXPECT_EQ(s.size, QSizeF(1500, 900)); }},
        {"resized without size",
         {AppWindowEventType::resized, {}, {}, {}},
         [](const AppWindowState& s) { EXPECT_EQ(s.size, QSizeF(1500, 900)); }},
        {"moved",
         {AppWindowEventType::moved, {}, QPointF(5, 6), {}},
         [](const AppWindowState& s) { EXPECT_EQ(s.position, QPointF(5, 6)); }},
        {"moved without position",
         {AppWindowEventType::moved, {}, {}, {}},
         [](const AppWindowState& s) { EXPECT_EQ(s.position, QPointF(5, 6)); }},
        {"minimized",
         {AppWindowEventType::minimized, {}, {}, {}},
         [](const AppWindowState& s) { EXPECT_TRUE(s.isMinimized); }},
        {"maximized clears minimized",
         {AppWindowEventType::maximized, QSizeF(1920, 1080), {}, {}},
         [](const AppWindowState& s) {
             EXPECT_TRUE(s.isMaximized);
             EXPECT_FALSE(s.isMinimized);
             EXPECT_EQ(s.size, QSizeF(1920, 1080));
         }},
        {"restored without size keeps size",
         {AppWindowEventType::restored, {}, {}, {}},
         [](const AppWindowState& s) {
             EXPECT_FALSE(s.isMaximized);
             EXPECT_EQ(s.size, QSizeF(1920, 1080));
         }},
        {"focus lost",
         {AppWindowEventType::focusChanged, {}, {}, false},
         [](const AppWindowState& s) { EXPECT_FALSE(s.isFocused); }},
        {"focus without flag",
         {AppWindowEventType::focusChanged, {}, {}, {}},
         [](const AppWindowState& s) { EXPECT_FALSE(s.isFocused); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.fire(c.event);
        c.check(notifier->state());
    }
}

TEST_F(NotifierFixture, WindowGesturesAreRefusedWhileMaximizedMinimizedOrClosing) {
    initialized();
    EXPECT_TRUE(test::await(notifier->startDragging()));
    EXPECT_TRUE(test::await(notifier->startResize(WindowResizeDirection::topRight)));
    EXPECT_EQ(controller.lastResizeDirection, WindowResizeDirection::topRight);
    EXPECT_EQ(controller.lastMinWidth, 1188);
    EXPECT_EQ(controller.lastMinHeight, 720);

    controller.fire({AppWindowEventType::maximized, {}, {}, {}});
    EXPECT_FALSE(test::await(notifier->startDragging()));
    controller.fire({AppWindowEventType::restored, {}, {}, {}});
    controller.fire({AppWindowEventType::minimized, {}, {}, {}});
    EXPECT_FALSE(test::await(notifier->startResize(WindowResizeDirection::left)));
    EXPECT_EQ(controller.dragCalls, 1);
    EXPECT_EQ(controller.resizeCalls, 1);

    controller.fire({AppWindowEventType::restored, {}, {}, {}});
    test::await(notifier->close());
    EXPECT_FALSE(test::await(notifier->startDragging()));
    EXPECT_EQ(controller.dragCalls, 1);
}

TEST_F(NotifierFixture, SecondToggleWhileOneRunsIsIgnored) {
    initialized();
    controller.gate.armed = true;
    auto first = notifier->toggleMaximize();
    EXPECT_TRUE(notifier->state().isToggling);
    test::await(notifier->toggleMaximize());  // returns at once
    controller.gate.open();
    test::await(std::move(first));
    EXPECT_TRUE(controller.maximized);  // one maximize, not maximize + restore
    EXPECT_TRUE(notifier->state().isMaximized);
    EXPECT_FALSE(notifier->state().isToggling);

    test::await(notifier->toggleMaximize());
    EXPECT_FALSE(notifier->state().isMaximized);
}

TEST_F(NotifierFixture, FailedToggleOnlyClearsToggling) {
    initialized();
    controller.failRestoreOrMaximize = true;
    test::await(notifier->toggleMaximize());
    EXPECT_FALSE(notifier->state().isToggling);
    EXPECT_FALSE(notifier->state().isMaximized);
}

TEST_F(NotifierFixture, MinimizeSetsMinimizedUnlessClosing) {
    initialized();
    test::await(notifier->minimize());
    EXPECT_TRUE(notifier->state().isMinimized);
    EXPECT_EQ(controller.minimizeCalls, 1);
    test::await(notifier->close());
    test::await(notifier->minimize());
    EXPECT_EQ(controller.minimizeCalls, 1);
}

TEST_F(NotifierFixture, CloseRunsCleanUpBeforeTheControllerAndOnlyOnce) {
    initialized();
    int marker = 0;
    cleanup.registerCallback(
        [this]() -> QCoro::Task<> {
            journal.push_back("cleanup");
            co_return;
        },
        &marker, QStringLiteral("session"));
    // A close request from the window system and a press of the close button.
    controller.fire({AppWindowEventType::closeRequested, {}, {}, {}});
    test::await(notifier->close());
    ASSERT_TRUE(test::waitUntil([&] { return controller.closeCalls == 1; }));
    test::settle();
    EXPECT_TRUE(notifier->state().isClosing);
    EXPECT_EQ(controller.closeCalls, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"cleanup", "controller.close"}));
}

// Answers the user's close as the test says, once the gate opens; counts how often it was asked.
class ScriptedCloseConfirmation final : public WindowCloseConfirmation {
public:
    test::Gate gate;
    bool answer = false;
    int asked = 0;
    QCoro::Task<bool> mayClose() override {
        ++asked;
        co_await gate.pass();
        co_return answer;
    }
};

struct ConfirmedCloseFixture : NotifierFixture {
    ScriptedCloseConfirmation confirmation;
    void SetUp() override {
        controller.journal = &journal;
        notifier = std::make_unique<WindowStateNotifier>(controller, cleanup, &confirmation);
        initialized();
        cleanup.registerCallback(
            [this]() -> QCoro::Task<> {
                journal.push_back("cleanup");
                co_return;
            },
            &marker, QStringLiteral("session"));
    }
    int marker = 0;
};

// The user's close (the close button, the window system's request) asks first and goes on only with
// a yes; a second close while the question is open asks nothing more. A termination signal's close
// asks nobody.
TEST_F(ConfirmedCloseFixture, TheUsersCloseAsksFirstAndATerminationSignalsCloseDoesNot) {
    confirmation.gate.armed = true;
    auto asking = notifier->requestClose();
    EXPECT_TRUE(notifier->isAskingToClose());
    controller.fire({AppWindowEventType::closeRequested, {}, {}, {}});
    test::await(notifier->requestClose());
    EXPECT_EQ(confirmation.asked, 1) << "one question at a time";
    confirmation.answer = false;
    confirmation.gate.open();
    test::await(std::move(asking));
    test::settle();
    EXPECT_FALSE(notifier->isAskingToClose());
    EXPECT_FALSE(notifier->state().isClosing);
    EXPECT_EQ(controller.closeCalls, 0);
    EXPECT_TRUE(journal.empty()) << "no clean-up for a close the user took back";

    confirmation.answer = true;
    controller.fire({AppWindowEventType::closeRequested, {}, {}, {}});
    ASSERT_TRUE(test::waitUntil([&] { return controller.closeCalls == 1; }));
    EXPECT_EQ(confirmation.asked, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"cleanup", "controller.close"}));
}

TEST_F(ConfirmedCloseFixture, ATerminationSignalClosesWithoutAskingEvenWhileTheQuestionIsOpen) {
    confirmation.gate.armed = true;
    auto asking = notifier->requestClose();
    // The signal's path: the close itself, with nobody there to answer.
    test::await(notifier->close());
    EXPECT_EQ(controller.closeCalls, 1);
    EXPECT_EQ(confirmation.asked, 1);
    // The question, answered (or ended with the window) afterwards, closes nothing more.
    confirmation.answer = true;
    confirmation.gate.open();
    test::await(std::move(asking));
    test::settle();
    EXPECT_EQ(controller.closeCalls, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"cleanup", "controller.close"}));

    ScriptedCloseConfirmation unasked;
    journal.clear();
    FakeWindowController other;
    WindowStateNotifier signalled(other, cleanup, &unasked);
    test::await(signalled.close());
    EXPECT_EQ(unasked.asked, 0);
    EXPECT_EQ(other.closeCalls, 1);
}

}  // namespace
}  // namespace zv
