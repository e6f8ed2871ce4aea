/*
 * Starts the whole application window against an in-memory preference store, opens the Tools tab
 * and publishes a single property event on the shared bus. The event has to travel through the
 * composed workspace into the activity log, where the test reads it back as the text lines of a
 * tile. No camera is contacted: the event is built by hand, so the log path is the part under
 * test.
 */
#include <gtest/gtest.h>

#include "app/presentation/my_app.h"
#include "app/presentation/screens/home_screen.h"
#include "app/workspace/workspace_composition.h"
#include "core/di/core_providers.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "features/activity_log/presentation/widgets/activity_log_content.h"
#include "features/property_controls/domain/events/property_events.h"
#include "presentation/navigation/current_tab_provider.h"
#include "presentation/theme/theme_provider.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The program's own window: a network camera's property change shows in the Logger panel of the
// Tools tab. ZV_SCREENSHOT=<png> saves a picture of the window with the entry.
TEST(PropertyControlsInTheRealWindow, NetworkCameraChangeAppearsInTheLoggerPanel) {
    ProviderContainer container;
    auto prefs = std::make_shared<InMemoryPreferenceStore>();
    prefs->setBool("show_camera_selection_dialog", false);  // no start-up camera dialog over the panel
    container.overrideWith<PreferenceStore>(preferenceStoreProvider, prefs);
    container.overrideWith<AppCleanupRegistry>(appCleanupRegistryProvider,
                                               std::make_shared<AppCleanupRegistry>(50, 1));
    // The overrides above come before this call, so whatever the composition reads from the
    // container already gets the test's preference store and cleanup registry.
    composeWorkspace(container);
    auto& theme = container.read(themeNotifierProvider);
    test::await(theme.initialize());
    MyApp app(container, theme, false, {});
    app.resize(1188, 720);
    app.show();
    ASSERT_TRUE(test::waitUntil([&] { return app.initializer()->isInitialized(); }));
    ASSERT_NE(app.findChild<HomeScreen*>(), nullptr);
    container.read(currentTabProvider).selectTab(TabType::tools);
    ActivityLogContent* logger = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The lookup is repeated on each poll because the panel may not exist, or may still be
        // hidden, right after the tab is selected.
        logger = app.findChild<ActivityLogContent*>();
        return logger && logger->isVisible();
    }));
    // Start-up may already have logged entries, so the test waits for one more than this count
    // instead of an absolute number.
    const int before = logger->tiles().size();

    const PropertyOperationTarget camera{"127.0.0.1",
                                         "bralix-01 (127.0.0.1)",
                                         CameraType::bralix,
                                         {},
                                         {},
                                         {},
                                         ControlMode::isp,
                                         BralixPropertyTarget{"127.0.0.1", 8080}};
    container.read(eventBusProvider)
        .publish(std::make_shared<PropertyValueChangedEvent>(40, IspPropertyId::brightness,
                                                             PropertyChangeSource::userSet, camera));
    ASSERT_TRUE(test::waitUntil([&] { return logger->tiles().size() == before + 1; }, 20000));
    // The new entry is expected at the front of the list, ahead of older tiles.
    const QStringList lines = logger->tiles().front()->textLines();
    ASSERT_EQ(lines.size(), 4);
    // Only the ending is compared; the text in front of it is left open.
    EXPECT_TRUE(lines[0].endsWith(" Camera Controls")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Camera control changed");
    EXPECT_EQ(lines[2], "Brightness set to 40.");
    EXPECT_EQ(lines[3], "bralix-01 (127.0.0.1)");

    const QString screenshot = qEnvironmentVariable("ZV_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        app.resize(1188, 960);  // tall enough to show the whole Logger panel
        test::settle();
        app.grab().save(screenshot);
    }
}

}  // namespace
}  // namespace zv
