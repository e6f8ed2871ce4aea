/*
 * Runs the root view and its dialogs on replaced services and checks what a user would see and
 * press. Input is sent to real widgets, passes through the providers in the container, and ends in
 * the fake controller's counters, the in-memory preferences or the widgets' own state. Much of
 * this happens in coroutines, so the cases poll for an outcome where it may come late. Cases that
 * need the home screen first wait for the initializer, because showing the app does not guarantee
 * that it has finished.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "app/presentation/my_app.h"
#include "app/presentation/screens/startup_warm_ups.h"
#include "app/windowing/di/providers/windowing_providers.h"
#include "app/windowing/presentation/widgets/custom_title_bar.h"
#include "app/windowing/presentation/widgets/resizable_window.h"
#include "app/windowing/presentation/widgets/window_control_buttons.h"
#include "app/workspace/workspace_composition.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "features/settings/presentation/widgets/app_settings_menu.h"
#include "features/settings/presentation/widgets/theme_selector_dialog.h"
#include "features/simulation/grid/presentation/providers/simulation_software_rendering_frames_notifier.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/navigation/current_tab_provider.h"
#include "presentation/navigation/picture_in_picture_host.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme_provider.h"
#include "shell_fakes.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::FakeWindowController;

// Gives a dialog body of a known size. It has no parent yet, so the caller must hand it on.
QWidget* fixedPanel(QSize size) {
    auto* panel = new QLabel(QStringLiteral("dialog"));
    panel->setFixedSize(size);
    return panel;
}

// The root view as the program builds it, with a fake window controller and in-memory preferences.
struct RootViewFixture : ::testing::Test {
    // Each app built by showApp refers to this container, so a case keeps the app in a local
    // variable that is destroyed before the fixture.
    ProviderContainer container;
    std::shared_ptr<FakeWindowController> controller = std::make_shared<FakeWindowController>();
    std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();

    void SetUp() override {
        // The overrides go in before the workspace is composed or anything is read, so that
        // whatever is built from the container finds the replacements.
        container.overrideWith<WindowController>(windowControllerProvider, controller);
        container.overrideWith<AppCleanupRegistry>(appCleanupRegistryProvider,
                                                   std::make_shared<AppCleanupRegistry>(50, 1));
        // The start-up camera dialog would open a route over the window these cases count.
        prefs->setBool("show_camera_selection_dialog", false);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, prefs);
        composeWorkspace(container);
    }
    WindowStateNotifier& windowState() { return container.read(windowStateNotifierProvider); }
    ThemeProvider& theme() { return container.read(themeNotifierProvider); }
    // By default there is no theme fade and no warm-up. The size is fixed because some cases
    // calculate positions from it.
    std::unique_ptr<MyApp> showApp(bool embedded, int themeChangeMs = 0,
                                   std::vector<SimulationProviderInitializer::WarmUp> warmUps = {}) {
        auto app = std::make_unique<MyApp>(container, theme(), embedded, std::move(warmUps), themeChangeMs);
        app->resize(1188, 720);
        app->show();
        test::settle();
        return app;
    }
    // Sends only a press, without a release, straight to the target. This skips the search for the
    // widget under the pointer, so it says nothing about what covers what; the position is in the
    // target's own coordinates.
    static void press(QWidget* target, QPoint at) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        test::settle();
    }
};

TEST_F(RootViewFixture, EmbeddedFrameKeepsItsHandlesAndDragBandOverAnOpenRoute) {
    test::await(windowState().initialize());
    auto app = showApp(true);
    ASSERT_NE(app->frame(), nullptr);
    auto wait = app->navigator()->push(fixedPanel({400, 300}));
    auto* route = app->navigator()->topRoute();
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(app->frame()->isAncestorOf(route));

    // The handles lie above the route and still resize the window.
    auto* corner = app->findChild<QWidget*>(QStringLiteral("window-resize-bottom-right"));
    ASSERT_NE(corner, nullptr);
    // childAt gives the topmost child at a point, so equality proves that neither the route nor
    // anything else covers the handle.
    EXPECT_EQ(app->childAt(corner->mapTo(app.get(), corner->rect().center())), corner);
    QTest::mousePress(corner, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return controller->resizeCalls == 1; }));
    EXPECT_EQ(controller->lastResizeDirection, WindowResizeDirection::bottomRight);

    // A press on the scrim in the top band moves the window; lower down it does nothing.
    press(route, QPoint(300, 20));
    EXPECT_EQ(controller->dragCalls, 1);
    // Same x as before and only y differs, 300 instead of 20, so the band's height alone decides
    // whether the window moves.
    press(route, QPoint(300, 300));
    EXPECT_EQ(controller->dragCalls, 1);
    // The route was pushed with default options, and neither press on its scrim dismissed it.
    EXPECT_TRUE(route->isOpen());

    // On a desktop window system the system's frame serves: no handles.
    auto desktop = showApp(false);
    EXPECT_EQ(desktop->frame(), nullptr);
    EXPECT_EQ(desktop->findChild<QWidget*>(QStringLiteral("window-resize-left")), nullptr);
}

TEST_F(RootViewFixture, DialogCloseButtonRemovesItsRouteEvenWhileClosingOrRefusingEscape) {
    test::await(windowState().initialize());
    // A navigator on its own is enough here; no root view is built.
    RootNavigator navigator;
    navigator.resize(1000, 700);
    navigator.show();
    auto* dialog = fixedPanel({600, 400});
    auto* bar = new DialogTitleBar(container, true, dialog);
    RouteOptions options;
    options.dismissOnPressOutside = true;
    // This refuses an ordinary request to close, so the route can only go if the title bar's
    // button bypasses the question.
    options.mayClose = [] { return false; };
    std::optional<QVariant> result;
    auto opened = navigator.push(dialog, options);
    // The lambda captures nothing and takes the task by value, so both arguments live in the
    // coroutine's frame and not in the closure. The result it writes to must outlive it.
    auto watch = [](QCoro::Task<QVariant> t, std::optional<QVariant>* out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    };
    auto watching = watch(std::move(opened), &result);
    auto under = navigator.push(fixedPanel({100, 100}));  // a route above it stays
    auto* above = navigator.topRoute();

    // Puts the window state into closing first. The dialog's button must stay enabled even then,
    // and its click must not reach the controller as a second close.
    test::await(windowState().close());
    ASSERT_TRUE(bar->windowButtons()->closeButton()->isEnabled());
    bar->windowButtons()->closeButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    // The outer optional tells that the push has finished; the invalid QVariant inside tells that
    // it carried no value.
    EXPECT_FALSE(result->isValid());  // no result
    EXPECT_EQ(navigator.routes(), QList<NavigatorRoute*>{above});
    EXPECT_EQ(controller->closeCalls, 1);  // the application was closed only once, by close()
}

TEST_F(RootViewFixture, PictureInPictureFloatsAboveRoutesOutsideTheFrame) {
    test::await(windowState().initialize());
    auto app = showApp(true);
    ASSERT_TRUE(test::waitUntil([&] { return app->initializer()->isInitialized(); }));
    // The lookup starts from the home screen and must arrive at the app's own host.
    auto* host = PictureInPictureHost::of(app->initializer()->home());
    ASSERT_EQ(host, app->pictureInPicture());
    auto* window = host->show(new QLabel(QStringLiteral("floating")));
    auto wait = app->navigator()->push(fixedPanel({1000, 600}));  // opened later, still beneath
    EXPECT_EQ(window->parentWidget(), app.get());
    EXPECT_FALSE(app->frame()->isAncestorOf(window));
    // The window keeps 16 pixels from the left and bottom edges of the 1188 by 720 app, so its top
    // lies at 720 - 16 - 175 = 529.
    EXPECT_EQ(window->geometry(), QRect(16, 720 - 16 - 175, 550, 175));
    QWidget* hit = app->childAt(window->geometry().center());
    // The point may fall on the label inside the floating window, so a descendant counts as a hit
    // too.
    EXPECT_TRUE(hit == window || window->isAncestorOf(hit));
}

TEST_F(RootViewFixture, ThemeChangeFadesAPictureOfTheOldColoursAndLeavesNoOverlay) {
    auto app = showApp(false, 40);
    test::await(theme().changeTheme(PredefinedThemes::dreamPurple()));
    // A QPointer turns null when its widget is deleted, which lets the wait below notice the end
    // of the fade.
    QPointer<QWidget> fade = app->themeChangeFade();
    ASSERT_FALSE(fade.isNull());
    EXPECT_TRUE(fade->isVisible());
    EXPECT_EQ(fade->geometry(), app->rect());
    // The new colours are in place beneath the picture at once.
    EXPECT_EQ(app->palette().color(QPalette::Window), PredefinedThemes::dreamPurple().primaryColor);
    ASSERT_TRUE(test::waitUntil([&] {
        // Objects given to deleteLater() may wait for a return to an outer event loop, which a
        // test body does not make, so pending deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fade.isNull();
    }));
    EXPECT_EQ(app->findChild<QWidget*>(QStringLiteral("theme-change-fade")), nullptr);

    // Without a duration the colours switch with no picture at all.
    auto instant = showApp(false, 0);
    test::await(theme().changeTheme(PredefinedThemes::mountainGreen()));
    EXPECT_EQ(instant->findChild<QWidget*>(QStringLiteral("theme-change-fade")), nullptr);
    EXPECT_EQ(instant->palette().color(QPalette::Window), PredefinedThemes::mountainGreen().primaryColor);
}

TEST_F(RootViewFixture, WarmUpAloneCreatesTheStreamPreferenceWithTheStoredFormat) {
    // Stored before any app exists, so the preference finds it whenever it is created.
    prefs->setString(LocalCameraStreamPreferenceRepositoryImpl::kPreferredStreamFormatKey,
                     QStringLiteral("YUY2"));
    {
        // Without the warm-up nothing on the home screen creates it.
        auto bare = showApp(false);
        ASSERT_TRUE(test::waitUntil([&] { return bare->initializer()->isInitialized(); }));
        // The container outlives this app. Finding neither provider now means that their presence
        // later must come from the second app, the one with warm-ups.
        EXPECT_FALSE(container.exists(localCameraStreamPreferenceProvider));
        EXPECT_FALSE(container.exists(simulationSoftwareRenderingFramesProvider));
    }
    auto app = showApp(false, 0, startupWarmUps());
    ASSERT_TRUE(test::waitUntil([&] { return app->initializer()->isInitialized(); }));
    EXPECT_TRUE(container.exists(simulationSoftwareRenderingFramesProvider));
    // exists() has to come before read(), since reading a provider creates it and would hide a
    // warm-up that did nothing.
    ASSERT_TRUE(container.exists(localCameraStreamPreferenceProvider));
    auto& preference = container.read(localCameraStreamPreferenceProvider);
    // The stored format is loaded asynchronously; until then the value proves nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !preference.state().isLoading; }));
    EXPECT_EQ(preference.state().value, PreferredStreamFormat::yuy2);
}

TEST_F(RootViewFixture, WidgetSetupInTheSettingsMenuFollowsTheTabAndHidesPanels) {
    auto app = showApp(false);
    app->resize(1900, 1000);
    ASSERT_TRUE(test::waitUntil([&] { return app->initializer()->isInitialized(); }));
    auto* settings = app->findChild<AppSettingsMenu*>();
    ASSERT_NE(settings, nullptr);
    // A failed assertion leaves only this lambda, not the test case, so the callers check the
    // entry they need themselves.
    auto openMenu = [&] {
        QTest::mouseClick(settings->button(), Qt::LeftButton);
        test::settle();
        ASSERT_TRUE(settings->isMenuOpen());
    };
    // Looks the entry up afresh on each call and gives null both for a missing box and for a
    // missing entry. The null expected on the simulation tab means something only because openMenu
    // has checked that the menu is open.
    auto widgetSetupEntry = [&]() -> WorkspaceWidgetSetupMenu* {
        QWidget* box = settings->menuBox();
        return box ? box->findChild<WorkspaceWidgetSetupMenu*>() : nullptr;
    };
    auto& tab = container.read(currentTabProvider);
    // Each tab with the surface its entry must edit; nullopt marks a tab whose menu has no such
    // entry.
    const std::pair<TabType, std::optional<WorkspaceSurfaceId>> rows[] = {
        {TabType::settings, WorkspaceSurfaceId::settings},
        {TabType::tools, WorkspaceSurfaceId::tools},
        {TabType::simulation, std::nullopt},
        {TabType::labs, WorkspaceSurfaceId::labs},
    };
    for (const auto& [selected, surface] : rows) {
        tab.selectTab(selected);
        openMenu();
        auto* entry = widgetSetupEntry();
        if (surface) {
            ASSERT_NE(entry, nullptr) << label(selected).toStdString();
            EXPECT_EQ(entry->surfaceId(), *surface);
            EXPECT_TRUE(entry->isVisible());
            // Index 1 places the entry second in the menu.
            EXPECT_EQ(settings->entries().value(1), entry);
        } else {
            EXPECT_EQ(entry, nullptr);
        }
        // The next tab is chosen with the menu closed, so each pass tests a newly opened one.
        settings->closeMenu();
        test::settle();
    }

    // Unticking "Logger" on the Tools tab hides it in the window; the sub-menu is drawn inside it.
    tab.selectTab(TabType::tools);
    test::settle();
    const QString logger = WorkspaceLayoutKeys::panel(WorkspacePanelId::logger);
    // Pages of tabs left earlier may still await their deletion, hidden.
    auto shown = [&] {
        // Takes all panels with this key, because a single lookup could return a hidden one from
        // an old page.
        const auto panels = app->findChildren<QWidget*>(logger);
        return std::any_of(panels.begin(), panels.end(), [](QWidget* p) { return p->isVisible(); });
    };
    ASSERT_TRUE(shown());
    openMenu();
    auto* entry = widgetSetupEntry();
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    test::settle();
    ASSERT_NE(entry->subMenu(), nullptr);
    // The sub-menu is a plain child widget and no window of its own, so it can be found through
    // the entry and shares the app's window.
    EXPECT_FALSE(entry->subMenu()->isWindow());
    EXPECT_EQ(entry->subMenu()->window(), app->window());
    auto* row = entry->subMenu()->findChild<WorkspaceCheckboxMenuItem*>(
        QStringLiteral("workspace-widget-setup-item:logger"));
    ASSERT_NE(row, nullptr);
    // One click must change both the tick and the panel on the page behind, while the row itself
    // stays alive to be asked.
    QTest::mouseClick(row, Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(row->isTicked());
    EXPECT_FALSE(shown());
    EXPECT_TRUE(settings->isMenuOpen()) << "a tap on a panel leaves the menu open";
}

// Color Theme opens the selector in the window; a card changes and stores the theme, the check mark
// follows, and the menu and the button take the new colours.
TEST_F(RootViewFixture, TheSettingsMenuOpensTheThemeSelectorThatChangesTheTheme) {
    // Nothing is stored under the theme key at this point, so the theme starts at the default,
    // Ocean Blue.
    test::await(theme().initialize());
    auto app = showApp(false);
    ASSERT_TRUE(test::waitUntil([&] { return app->initializer()->isInitialized(); }));
    auto* settings = app->findChild<AppSettingsMenu*>();
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->button(), Qt::LeftButton);
    test::settle();
    auto* colorTheme = app->window()->findChild<QWidget*>(QStringLiteral("appSettingsEntry_colorTheme"));
    ASSERT_NE(colorTheme, nullptr);
    QTest::mouseClick(colorTheme, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return app->window()->findChild<ThemeSelectorDialog*>() != nullptr; }));
    EXPECT_FALSE(settings->isMenuOpen());
    auto* dialog = app->window()->findChild<ThemeSelectorDialog*>();
    // These pointers are used again after the theme has changed, so the dialog must update its
    // cards in place and not rebuild them.
    const auto cards = dialog->cards();
    ASSERT_EQ(cards.size(), 3);
    // Collects every marked card, so two check marks, or none, fail the comparison as surely as a
    // wrong one.
    auto marked = [&] {
        QStringList names;
        for (const ThemeCard* card : cards) {
            if (card->isCurrent()) names << card->theme().name;
        }
        return names;
    };
    EXPECT_EQ(marked(), QStringList{QStringLiteral("Ocean Blue")});
    EXPECT_EQ(settings->button()->backgroundColor(), PredefinedThemes::oceanBlue().secondaryColor);

    // The third card is Mountain Green, as the wait below confirms.
    QTest::mouseClick(cards[2], Qt::LeftButton);
    ASSERT_TRUE(
        test::waitUntil([&] { return theme().currentTheme().name == QLatin1String("Mountain Green"); }));
    EXPECT_EQ(marked(), QStringList{QStringLiteral("Mountain Green")});
    // The choice must also reach the preference store, not just the running theme.
    EXPECT_EQ(prefs->getString("selected_theme"), QStringLiteral("Mountain Green"));
    EXPECT_EQ(settings->button()->backgroundColor(), PredefinedThemes::mountainGreen().secondaryColor);
}

}  // namespace
}  // namespace zv
