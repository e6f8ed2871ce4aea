/*
 * Tests the application shell from single widgets up to the complete MyApp view. ShellFixture
 * supplies a container with a fake window controller and an in-memory preference store; the cases
 * change state through providers, clicks or controller events and then inspect the widgets that
 * follow that state. Simple cases use labels as tab contents, while the full-view cases compose
 * the real workspaces and wait for the initializer to finish. Window commands and warm-up steps
 * complete asynchronously, so their effects are awaited before they are checked.
 */
#include "app/presentation/screens/home_screen.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "app/presentation/my_app.h"
#include "app/presentation/screens/simulation_provider_initializer.h"
#include "app/presentation/widgets/single_tab_button.h"
#include "app/presentation/widgets/tab_buttons.h"
#include "app/windowing/di/providers/windowing_providers.h"
#include "app/windowing/presentation/widgets/custom_title_bar.h"
#include "app/windowing/presentation/widgets/resizable_window.h"
#include "app/windowing/presentation/widgets/window_control_buttons.h"
#include "app/workspace/workspace_composition.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "features/activity_log/presentation/providers/user_event_log_bridge_registry.h"
#include "features/app_update/presentation/services/app_update_notification_service.h"
#include "features/app_update/presentation/widgets/app_update_startup_listener.h"
#include "presentation/feedback/snackbar_service.h"
#include "presentation/navigation/current_tab_provider.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme_provider.h"
#include "shell_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::FakeWindowController;

// A container whose window controller is a fake and whose tab contents are plain labels.
struct ShellFixture : ::testing::Test {
    ProviderContainer container;
    // Shared with the container, so a case can count calls, hold the gate or fire events on the
    // same object the widgets use.
    std::shared_ptr<FakeWindowController> controller = std::make_shared<FakeWindowController>();
    std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();

    void SetUp() override {
        // The replacements are registered in SetUp, ahead of the first read in any case, so that
        // widgets and notifiers are built on the fakes.
        container.overrideWith<WindowController>(windowControllerProvider, controller);
        container.overrideWith<AppCleanupRegistry>(appCleanupRegistryProvider,
                                                   std::make_shared<AppCleanupRegistry>(50, 1));
        // The start-up camera dialog would cover the window these cases click.
        prefs->setBool("show_camera_selection_dialog", false);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, prefs);
    }
    WindowStateNotifier& windowState() { return container.read(windowStateNotifierProvider); }
    static QWidget* labelContent(ProviderContainer&, TabType tab, QWidget* parent) {
        auto* l = new QLabel(label(tab), parent);
        // The object name tells the cases which content is showing, for example
        // "content-Settings".
        l->setObjectName("content-" + label(tab));
        return l;
    }
};

TEST_F(ShellFixture, TabButtonsAskTheCoordinatorOnlyForAnotherTab) {
    std::vector<TabType> switched;
    HomeScreen home(
        container, [&](ProviderContainer&, TabType t) { switched.push_back(t); }, labelContent);
    auto* tabs = home.tabButtons();
    QStringList labels;
    // Children are listed in the order they were added, so this compares the order of the buttons
    // as well as their texts.
    for (auto* b : tabs->findChildren<SingleTabButton*>()) labels << b->text();
    EXPECT_EQ(labels, (QStringList{"Settings", "Tools", "Simulation", "Labs (beta)"}));
    EXPECT_TRUE(tabs->button(TabType::settings)->isSelectedTab());
    EXPECT_EQ(tabs->button(TabType::tools)->size(), QSize(150, 33));

    // Settings is already selected, so the click must not reach the switch callback.
    tabs->button(TabType::settings)->click();
    EXPECT_TRUE(switched.empty());
    tabs->button(TabType::simulation)->click();
    EXPECT_EQ(switched, std::vector<TabType>{TabType::simulation});
    // The home screen never selects the tab itself.
    EXPECT_EQ(container.read(currentTabProvider).state(), TabType::settings);
}

TEST_F(ShellFixture, ContentFollowsTheSelectedTabAndTheLogoSkipsSimulation) {
    HomeScreen home(container, {}, labelContent);
    home.resize(1188, 720);
    auto* area = home.contentArea();
    EXPECT_EQ(area->currentContent()->objectName(), "content-Settings");
    for (TabType tab : allTabTypes) {
        // The tab is selected through the provider, so the content and the buttons must follow the
        // state without any click.
        container.read(currentTabProvider).selectTab(tab);
        EXPECT_EQ(area->currentContent()->objectName(), "content-" + label(tab));
        // The home screen is never shown here, so isVisible() would be false for every tab.
        // isVisibleTo() tells whether the logo would appear once its area is shown.
        EXPECT_EQ(area->logo()->isVisibleTo(area), tab != TabType::simulation) << label(tab).toStdString();
        EXPECT_TRUE(home.tabButtons()->button(tab)->isSelectedTab());
    }
}

// The home screen as the program composes it runs the start-up update notice once after its first
// frame and keeps the update activity-log bridge with the others.
TEST_F(ShellFixture, StartsTheUpdateNoticeAfterTheFirstFrameAndItsBridge) {
    test::LogCapture log;
    composeWorkspace(container);
    // Replaces the start-up delay, which keeps the wait for the notice short.
    container.overrideWith(appUpdateStartupDelayProvider, std::make_unique<const int>(50));
    auto& theme = container.read(themeNotifierProvider);
    test::await(theme.initialize());
    MyApp app(container, theme, false, {});
    app.resize(1188, 720);
    app.show();
    ASSERT_TRUE(test::waitUntil([&] { return app.initializer()->isInitialized(); }));
    ASSERT_NE(app.findChild<AppUpdateStartupListener*>(), nullptr);
    // The notice leaves this line when the platform is not Windows, so counting the line counts
    // how often the notice ran.
    const QString line = QStringLiteral("App update notification skipped: not Windows platform");
    EXPECT_TRUE(test::waitUntil([&] { return !log.withMessage(line).empty(); }));
    // The condition never becomes true, so the call merely lets the time limit of 200 pass. A
    // second notice would have the chance to appear before the count is taken.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(log.withMessage(line).size(), 1);
    EXPECT_TRUE(container.read(userEventLogBridgeRegistryProvider)
                    .registeredNames()
                    .contains(QStringLiteral("appUpdateUserEventLogBridgeProvider")));
}

// The whole application view as the program shows it: real tab contents, real tab switch, theme.
TEST_F(ShellFixture, TabStripKeepsItsPlaceThroughSwitchesResizesAndThemes) {
    // The real home screen, with the workspaces the program composes.
    composeWorkspace(container);
    auto& theme = container.read(themeNotifierProvider);
    test::await(theme.initialize());
    MyApp app(container, theme, false, {});
    app.resize(1188, 720);
    app.show();
    ASSERT_TRUE(test::waitUntil([&] { return app.initializer()->isInitialized(); }));
    auto* home = app.findChild<HomeScreen*>();
    ASSERT_NE(home, nullptr);
    auto* tabs = home->tabButtons();

    // A failed ASSERT in here leaves the lambda and not the test, so the text in "when" is what
    // identifies the step that failed.
    auto expectStripIntact = [&](const std::string& when) {
        test::settle();
        for (int i = 0; i < int(allTabTypes.size()); ++i) {
            const TabType tab = allTabTypes[i];
            auto* b = tabs->button(tab);
            ASSERT_NE(b, nullptr) << when;
            const std::string what = when + ", " + label(tab).toStdString();
            EXPECT_TRUE(b->isVisible()) << what;
            EXPECT_EQ(b->width(), 150) << what;
            EXPECT_EQ(b->height(), 33) << what;
            // Not clipped by anything above it.
            EXPECT_EQ(b->visibleRegion().boundingRect().size(), b->size()) << what;
            // 16 from the strip's left, 12 from its top, 10 units either side of every button.
            const QPoint at = b->mapTo(home, QPoint(0, 0));
            // A slot is 10 + 150 + 10 = 170 wide, so the four buttons start at 26, 196, 366 and
            // 536.
            EXPECT_EQ(at.x(), 16 + 10 + i * 170) << what;
            EXPECT_EQ(at.y(), 12) << what;
            EXPECT_EQ(b->isSelectedTab(), tab == container.read(currentTabProvider).state()) << when;
        }
        EXPECT_EQ(tabs->width(), 4 * 170) << when;
        EXPECT_EQ(tabs->height(), 33) << when;
    };

    expectStripIntact("at start");
    // The start tab is Settings and the list ends with it, so each click in both rounds is a real
    // switch. The second round returns to tabs that have already been shown once.
    for (int round = 0; round < 2; ++round) {
        for (TabType tab : {TabType::tools, TabType::simulation, TabType::labs, TabType::settings}) {
            QTest::mouseClick(tabs->button(tab), Qt::LeftButton);
            test::settle();
            ASSERT_EQ(container.read(currentTabProvider).state(), tab);
            expectStripIntact("after clicking " + label(tab).toStdString());
        }
    }
    // The strip ends at 16 + 680 = 696, so it still fits into the narrower window and must not
    // shrink.
    app.resize(900, 600);
    expectStripIntact("after a resize");
    test::await(theme.changeTheme(PredefinedThemes::byName(QStringLiteral("Dream Purple"))));
    // Settings was the last tab clicked, so this is a switch made under the new theme.
    QTest::mouseClick(tabs->button(TabType::labs), Qt::LeftButton);
    expectStripIntact("after a theme change");
}

TEST(SingleTabButtonTest, ColoursByState) {
    const QColor orange(0xF5, 0x63, 0x23), darkBlue(0x00, 0x3A, 0x66);
    // Either flag on its own gives orange with white; with both off the pair is white with dark
    // blue.
    EXPECT_EQ(SingleTabButton::colorsFor(true, false), std::make_pair(orange, QColor(Qt::white)));
    EXPECT_EQ(SingleTabButton::colorsFor(false, true), std::make_pair(orange, QColor(Qt::white)));
    EXPECT_EQ(SingleTabButton::colorsFor(false, false), std::make_pair(QColor(Qt::white), darkBlue));
}

TEST_F(ShellFixture, WindowButtonsFollowTheWindowState) {
    WindowControlButtons buttons(container, false);
    EXPECT_FALSE(buttons.maximizeButton()->isEnabled());  // before the controller's first answer
    EXPECT_TRUE(buttons.minimizeButton()->isEnabled());
    EXPECT_TRUE(buttons.closeButton()->isEnabled());

    test::await(windowState().initialize());
    EXPECT_TRUE(buttons.maximizeButton()->isEnabled());
    EXPECT_EQ(buttons.maximizeIconName(), "full_screen");

    // The armed gate keeps the toggle unfinished, so the state in between can be observed.
    controller->gate.armed = true;
    // The task is kept because it has already started and has to be awaited after the gate opens.
    auto toggle = windowState().toggleMaximize();
    EXPECT_FALSE(buttons.maximizeButton()->isEnabled());  // while the toggle runs
    controller->gate.open();
    test::await(std::move(toggle));
    EXPECT_EQ(buttons.maximizeIconName(), "normal_screen");

    buttons.closeButton()->click();
    // The click returns before the close request has reached the controller, so the call is
    // awaited.
    ASSERT_TRUE(test::waitUntil([&] { return controller->closeCalls == 1; }));
    // Once closing has begun all three buttons are locked, which keeps a further click from
    // starting another command.
    EXPECT_FALSE(buttons.minimizeButton()->isEnabled());
    EXPECT_FALSE(buttons.maximizeButton()->isEnabled());
    EXPECT_FALSE(buttons.closeButton()->isEnabled());
}

struct HandleCase {
    WindowResizeDirection direction;
    // Given as x, y, width and height.
    QRectF expected;
};

// Corners are 8x8 squares and edges are 4 thick, running between the corners. For 1188x720 the
// side edges are 720 - 2 * 8 = 704 long and the top and bottom ones 1188 - 2 * 8 = 1172; the right
// edge starts at 1188 - 4 = 1184 and the bottom one at 720 - 4 = 716.
TEST(ResizableWindowTest, HandleGeometryFollowsTheTable) {
    const QSizeF s(1188, 720);
    const std::vector<HandleCase> cases = {
        {WindowResizeDirection::left, {0, 8, 4, 704}},
        {WindowResizeDirection::right, {1184, 8, 4, 704}},
        {WindowResizeDirection::top, {8, 0, 1172, 4}},
        {WindowResizeDirection::bottom, {8, 716, 1172, 4}},
        {WindowResizeDirection::topLeft, {0, 0, 8, 8}},
        {WindowResizeDirection::topRight, {1180, 0, 8, 8}},
        {WindowResizeDirection::bottomLeft, {0, 712, 8, 8}},
        {WindowResizeDirection::bottomRight, {1180, 712, 8, 8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResizableWindow::handleGeometry(c.direction, s), c.expected)
            << toString(c.direction).toStdString();
    }
    // Too small for the edge handles: length 0, never negative.
    EXPECT_EQ(ResizableWindow::handleGeometry(WindowResizeDirection::left, QSizeF(10, 12)).height(), 0);
    // With no usable size at all the default applies. A size with a zero side, such as 0x900, is
    // passed over as a whole in favour of the next one, while a complete 1920x1080 wins over the
    // size after it.
    EXPECT_EQ(ResizableWindow::effectiveSize(std::nullopt, QSizeF(), QSizeF()), QSizeF(1188, 720));
    EXPECT_EQ(ResizableWindow::effectiveSize(std::nullopt, QSizeF(0, 900), QSizeF(1300, 800)),
              QSizeF(1300, 800));
    EXPECT_EQ(ResizableWindow::effectiveSize(std::nullopt, QSizeF(1920, 1080), QSizeF(1300, 800)),
              QSizeF(1920, 1080));
}

TEST_F(ShellFixture, FrameDragsOnlyInTheTopBandAndHidesHandlesWhenMaximized) {
    test::await(windowState().initialize());
    ResizableWindow frame(container, new QWidget, 4, 50);
    frame.resize(1188, 720);
    frame.show();
    // The event is built by hand because the QTest mouse helpers take whole-number points and the
    // limit of the band is tested at 50.5. Settling gives the drag request time to reach the
    // controller.
    auto press = [&](QPointF at) {
        QMouseEvent e(QEvent::MouseButtonPress, at, frame.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&frame, &e);
        test::settle();
    };
    // The band is 50 high and includes its lower limit: a press at 50 drags, one at 50.5 does not.
    press(QPointF(300, 50));
    EXPECT_EQ(controller->dragCalls, 1);
    press(QPointF(300, 50.5));
    EXPECT_EQ(controller->dragCalls, 1);

    auto* corner = frame.findChild<QWidget*>("window-resize-bottom-right");
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->geometry(), QRect(1180, 712, 8, 8));
    EXPECT_EQ(corner->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mousePress(corner, Qt::LeftButton);
    // The resize request passes through a coroutine, so the call is awaited before its direction
    // is read.
    ASSERT_TRUE(test::waitUntil([&] { return controller->resizeCalls == 1; }));
    EXPECT_EQ(controller->lastResizeDirection, WindowResizeDirection::bottomRight);

    controller->fire({AppWindowEventType::maximized, {}, {}, {}});
    EXPECT_FALSE(corner->isVisible());
    // A height of 10 lies well inside the band, so the maximised state is what refuses the drag.
    press(QPointF(300, 10));
    EXPECT_EQ(controller->dragCalls, 1);  // refused while maximised
}

TEST_F(ShellFixture, WarmUpFailureStillShowsTheHome) {
    bool secondRan = false;
    // The first step throws so that the case can show two things: the remaining steps are skipped,
    // and the home is built all the same.
    std::vector<SimulationProviderInitializer::WarmUp> steps = {
        [](ProviderContainer&) { throw StateError("capture preferences unavailable"); },
        [&](ProviderContainer&) { secondRan = true; }};
    SimulationProviderInitializer init(container, steps, [](ProviderContainer&, QWidget* parent) {
        auto* home = new QLabel("home", parent);
        home->setObjectName("home");
        return home;
    });
    // The steps do not run inside the constructor, so the spinner is what can be seen first.
    EXPECT_FALSE(init.isInitialized());
    EXPECT_NE(init.findChild<QWidget*>("progress-spinner"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return init.isInitialized(); }));
    EXPECT_EQ(init.home()->objectName(), "home");
    EXPECT_FALSE(secondRan);  // the warm-up stops at the failure
}

TEST_F(ShellFixture, SavedThemeIsRestoredAndAnUnknownNameFallsBack) {
    struct Case {
        QString stored;
        QString expected;
    };
    // Names are matched with their exact case, so "mountain green" is as unknown as "Sunset" and
    // both give Ocean Blue.
    for (const auto& c : {Case{"Mountain Green", "Mountain Green"}, Case{"mountain green", "Ocean Blue"},
                          Case{"Sunset", "Ocean Blue"}}) {
        // Each stored name gets its own container and store, so no theme notifier or saved value
        // carries over from the case before.
        ProviderContainer fresh;
        auto store = std::make_shared<InMemoryPreferenceStore>();
        store->setString("selected_theme", c.stored);
        fresh.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
        fresh.overrideWith<WindowController>(windowControllerProvider,
                                             std::make_shared<FakeWindowController>());
        auto& theme = fresh.read(themeNotifierProvider);
        test::await(theme.initialize());
        EXPECT_EQ(theme.currentTheme().name, c.expected) << c.stored.toStdString();
        MyApp app(fresh, theme, false, {});
        // The application palette must take its window colour from the theme that was restored,
        // not merely report the right name.
        EXPECT_EQ(app.palette().color(QPalette::Window), theme.currentTheme().primaryColor);
    }
}

TEST(SnackbarTest, MessagesShowOneAfterAnotherInTheirColours) {
    QWidget window;
    window.resize(800, 600);
    auto* child = new QWidget(&window);
    window.show();
    // The final argument is a short display time, which lets the queue run through within the
    // test.
    SnackbarService::showError(child, "Camera <b>lost</b>", std::nullopt, std::nullopt, 30);
    SnackbarService::showSuccess(child, "Saved", std::nullopt, std::nullopt, 30);
    auto* messenger = SnackbarMessenger::of(child);
    ASSERT_EQ(messenger, SnackbarMessenger::of(&window));  // one per window
    EXPECT_EQ(messenger->currentMessage(), "Camera <b>lost</b>");
    // The message on display is not counted, so only "Saved" is waiting.
    EXPECT_EQ(messenger->queuedCount(), 1);
    EXPECT_TRUE(messenger->styleSheet().contains(SnackbarService::errorColor.name()));
    // With plain text the tags in the message are shown as typed and not turned into bold type.
    EXPECT_EQ(messenger->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    // Along the bottom edge, 16 in from it and from the sides.
    const QRect fixedPlace = messenger->geometry();
    // Saved while the error is on display, because the later comparison uses another error and the
    // style contains the message colour.
    const QString fixedErrorStyle = messenger->styleSheet();
    // QRect::bottom() and right() name the last pixel inside, one less than position plus size. In
    // the 800x600 window the expected values are 599 - 16 = 583 and 799 - 16 = 783.
    EXPECT_EQ(fixedPlace.bottom(), window.height() - 1 - 16);
    EXPECT_EQ(fixedPlace.left(), 16);
    EXPECT_EQ(fixedPlace.right(), window.width() - 1 - 16);
    ASSERT_TRUE(test::waitUntil([&] { return messenger->currentMessage() == "Saved"; }));
    EXPECT_TRUE(messenger->styleSheet().contains(SnackbarService::successColor.name()));
    ASSERT_TRUE(test::waitUntil([&] { return messenger->currentMessage().isEmpty(); }));
    EXPECT_FALSE(messenger->isVisible());

    // One look whatever behaviour a caller names: a floating one takes the same place and corners.
    SnackbarService::showError(child, "Floating", SnackBarBehavior::floating, std::nullopt, 30);
    EXPECT_EQ(messenger->geometry(), fixedPlace);
    EXPECT_EQ(messenger->styleSheet(), fixedErrorStyle);
    ASSERT_TRUE(test::waitUntil([&] { return messenger->currentMessage().isEmpty(); }));
}

}  // namespace
}  // namespace zv
