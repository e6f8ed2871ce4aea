// The program's own window on the real road: the plug-in host with the simulated camera SDK and the
// frame output stand-in, the real main camera selection and preview, the Streaming Format panel and
// the Logger.
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/presentation/my_app.h"
#include "app/presentation/screens/home_screen.h"
#include "app/workspace/workspace_composition.h"
#include "core/config/maker_service_settings.h"
#include "core/di/provider_container.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/activity_log/presentation/widgets/activity_log_content.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/local_camera_streaming_format_notifier.h"
#include "features/camera_preview/presentation/widgets/streaming_format_content.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "presentation/navigation/current_tab_provider.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// Serves both as the option id to wait for and as the id passed to selectCamera().
const QString kRoadCameraPath = QStringLiteral("/dev/video0");

// Replaces the background discovery with one that reports nothing: start() ignores its callbacks
// and finishes at once, and isRunning() is true whether or not it was started.
class IdleRoadDiscovery final : public BackgroundBralixDiscoveryService {
public:
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    bool isRunning() const override { return true; }
};

// Finds the first child of type W that is really on screen. A widget inside a hidden parent is not
// visible to Qt, so a panel on another tab is skipped. Returns null when there is none, which lets
// callers poll it in waitUntil().
template <class W>
W* visibleChild(QWidget& root) {
    for (W* w : root.findChildren<W*>()) {
        if (w->isVisible()) return w;
    }
    return nullptr;
}

// The same search by object name, for widgets whose type alone does not identify them.
QWidget* visibleNamed(QWidget& root, const QString& name) {
    for (QWidget* w : root.findChildren<QWidget*>(name)) {
        if (w->isVisible()) return w;
    }
    return nullptr;
}

// Starts the whole application on simulated plug-ins. SetUp loads the plug-ins, installs the
// overrides, composes the workspace and shows the window, in that order; TearDown takes it apart
// from the window down to the host.
class StreamingFormatRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the plug-ins are loaded and removed again in TearDown, so it does not leak
        // into other tests of the process.
        qputenv("QZ_CAMERA_DMA_MODE", "regular");
        // The built-in cameras; the main camera's health check hangs from the fourth header read on
        // (one at the selection, one after each of the first two format changes).
        const QString loadError = loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1},
            "faults": {"getHeaderVersion": {"hang": true, "afterCalls": 3}}})");
        // A fatal failure here skips the test body, but TearDown still runs, so it must cope with
        // an app that was not created.
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        QString framepostError;
        ASSERT_TRUE(host->loadPlugin(QStringLiteral("framepost"), &framepostError))
            << framepostError.toStdString();
        // A setting outside this fixture's objects, so TearDown has to set it back to null before
        // the host is shut down.
        Framepost::useHost(host.get());
        // Asks the simulated SDK itself which format a handle has. The tests compare this with the
        // application's store, so a change that was stored but did not reach the SDK would be
        // noticed.
        formatIndexOf = reinterpret_cast<ZantrisdkSimHandleFormatIndexFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_format_index"));
        ASSERT_NE(formatIndexOf, nullptr);

        auto prefs = std::make_shared<InMemoryPreferenceStore>();
        prefs->setBool("show_camera_selection_dialog", false);
        // The firmware panel asks the maker's catalogue about the selected camera: a closed loopback port.
        prefs->setString(QString::fromLatin1(MakerServiceSettings::kPreferenceKey),
                         QStringLiteral("http://127.0.0.1:9"));
        // The overrides have to be installed before composeWorkspace() and the first reads, so
        // that these work with the replacements.
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, prefs);
        container.overrideWith<AppCleanupRegistry>(appCleanupRegistryProvider,
                                                   std::make_shared<AppCleanupRegistry>(50, 1));
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleRoadDiscovery>());
        composeWorkspace(container);
        auto& theme = container.read(themeNotifierProvider);
        await(theme.initialize());
        app = std::make_unique<MyApp>(container, theme, false,
                                      std::vector<SimulationProviderInitializer::WarmUp>{});
        app->resize(1188, 960);
        app->show();
        // Start-up goes on after show(), so the test body may begin only once the initializer is
        // done.
        ASSERT_TRUE(waitUntil([&] { return app->initializer()->isInitialized(); }, 15000));
    }
    void TearDown() override {
        qunsetenv("QZ_CAMERA_DMA_MODE");
        // The window goes first because it was built on the container; the container is disposed
        // next, while the plug-in host is still running, and the host is shut down last.
        app.reset();
        container.disposeAll();
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    LocalCameraMainSessionStore& store() { return container.read(localCameraMainSessionStoreProvider); }
    const CameraPreviewState& preview() { return container.read(cameraPreviewNotifierProvider).state(); }
    // Needs an open main session, since it reads the handle without checking for one.
    int standInFormatIndex() { return formatIndexOf(store().mainLocalSession->session().handle.value); }

    // Opens the drop-down and clicks the row showing text, as a user does.
    void choose(ThemedDropdown* dropdown, const QString& text) {
        // A drop-down refuses clicks while a selection or a format change is in progress, so a
        // choice made right after another has to wait here.
        ASSERT_TRUE(waitUntil([&] { return dropdown->acceptsTaps(); }));
        QTest::mouseClick(dropdown, Qt::LeftButton);
        // Waits for the rows as well as the open menu, because the loop below goes through them
        // once.
        ASSERT_TRUE(waitUntil([&] { return dropdown->isMenuOpen() && !dropdown->menuItems().isEmpty(); }));
        for (DropdownMenuItem* item : dropdown->menuItems()) {
            if (item->text() == text) {
                QTest::mouseClick(item, Qt::LeftButton);
                // Leaves at once, since the click may close the menu and the remaining rows must
                // not be touched.
                return;
            }
        }
        // A fatal failure ends this helper, not the test that called it; the test goes on to its
        // next wait or check.
        FAIL() << "no row " << text.toStdString();
    }

    // Waits for a change to end with the preview streaming again.
    void waitApplied(int index) {
        auto& formats = container.read(localCameraStreamingFormatProvider);
        ASSERT_TRUE(waitUntil(
            [&] {
                // All the conditions are needed. Right after the click the change may not have
                // begun: applying is still false and the old stream still runs, and just the
                // stored index tells the difference. Later the index is already new while the
                // preview is still restarting. The session is tested before it is dereferenced.
                return !formats.state().isApplying && store().mainLocalSession &&
                       store().mainLocalSession->camera().selectedFormatIndex() == index &&
                       preview().isStreaming;
            },
            15000))
            << "error: " << formats.state().errorMessage.value_or(QString()).toStdString();
    }

    // Returns the camera entries of the Logger as "title | text", oldest first. It switches to the
    // Tools tab and stays there, so a caller that needs the Streaming Format panel again must go
    // back to Settings.
    QStringList loggerMessages() {
        container.read(currentTabProvider).selectTab(TabType::tools);
        ActivityLogContent* logger = nullptr;
        // Not a fatal assertion, because those cannot be used in a function that returns a value;
        // the null check below ends the helper instead.
        EXPECT_TRUE(waitUntil([&] { return (logger = visibleChild<ActivityLogContent>(*app)) != nullptr; }));
        QStringList out;
        if (!logger) return out;
        settle();
        for (auto* tile : logger->tiles()) {
            const QStringList lines = tile->textLines();
            // Keeps tiles whose first line ends in " Local Camera" and that have a title and a
            // text after it. Prepending reverses the order of the tiles, which puts the oldest
            // message first.
            if (lines.size() >= 3 && lines[0].endsWith(QStringLiteral(" Local Camera")))
                out.prepend(lines[1] + " | " + lines[2]);
        }
        return out;
    }

    // Declared first and so destroyed last: the directory given to the simulated SDK is removed
    // after the host and the window are gone.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    // Points into the loaded plug-in, so it is meant for use between SetUp and TearDown.
    ZantrisdkSimHandleFormatIndexFn formatIndexOf = nullptr;
    ProviderContainer container;
    std::unique_ptr<MyApp> app;
};

// Selects the camera, starts the preview, makes two changes that succeed and a third that times
// out. The order matters: the simulated fault counts header reads, so an additional change or
// selection would move the hang to another step.
TEST_F(StreamingFormatRoadTest, FormatChangesRestartThePreviewAndShowInTheLogger) {
    container.read(currentTabProvider).selectTab(TabType::settings);
    auto& options = container.read(crossFeatureCameraOptionsProvider);
    // The options are filled in the background after start-up, so the camera must be listed before
    // it can be selected.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& o : options.state()) {
                if (o.id == kRoadCameraPath) return true;
            }
            return false;
        },
        15000));
    await(container.read(cameraInformationNotifierProvider).selectCamera(kRoadCameraPath));
    // Fatal, because the checks below read the session's handle.
    ASSERT_TRUE(store().mainLocalSession);

    auto* play =
        qobject_cast<QAbstractButton*>(visibleNamed(*app, QStringLiteral("camera-preview-play-stop")));
    // Covers both a missing widget and one that is not a button, since the cast gives null in
    // either case.
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(waitUntil([&] { return play->isEnabled(); }));
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return preview().isStreaming; }, 15000));

    StreamingFormatContent* panel = nullptr;
    // The lambda stores the panel it finds, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (panel = visibleChild<StreamingFormatContent>(*app)) != nullptr; }));
    EXPECT_EQ(panel->formatDropdown()->displayText(), QStringLiteral("MJPG"));

    choose(panel->resolutionDropdown(), QStringLiteral("1280 x 720"));
    // The format stays MJPG and the resolution changes to 1280 x 720, which is index 1 in the
    // simulated camera's list.
    waitApplied(1);
    EXPECT_EQ(standInFormatIndex(), 1);
    EXPECT_EQ(panel->framerateDropdown()->displayText(), QStringLiteral("60 fps"));

    choose(panel->formatDropdown(), QStringLiteral("YUY2"));
    // YUY2 offers 1280 x 720 too, so the resolution is kept and index 3 is applied; the log below
    // gives its rate as 60 fps.
    waitApplied(3);
    EXPECT_EQ(standInFormatIndex(), 3);
    EXPECT_EQ(panel->resolutionDropdown()->displayText(), QStringLiteral("1280 x 720"));
    EXPECT_EQ(panel->shownError(), QString());

    // Eight messages: the selection and the first start, then stopped, changed and started for
    // each of the two changes. The change is reported between the stop and the start, and the
    // start names the new resolution.
    EXPECT_EQ(loggerMessages(),
              (QStringList{"Camera selected | HZC-AR0234-C is ready.",
                           "Preview started | HZC-AR0234-C streaming at 1920 x 1080.",
                           "Preview stopped | Local preview stream stopped.",
                           "Streaming format changed | Streaming format changed to MJPG 1280 x 720 @ 60 fps.",
                           "Preview started | HZC-AR0234-C streaming at 1280 x 720.",
                           "Preview stopped | Local preview stream stopped.",
                           "Streaming format changed | Streaming format changed to YUY2 1280 x 720 @ 60 fps.",
                           "Preview started | HZC-AR0234-C streaming at 1280 x 720."}));

    // The camera goes silent after the next change: the panel shows why, and the camera is released.
    container.read(currentTabProvider).selectTab(TabType::settings);
    // Reading the Logger left the Settings tab, so the panel is looked up again instead of reusing
    // the earlier pointer.
    ASSERT_TRUE(waitUntil([&] { return (panel = visibleChild<StreamingFormatContent>(*app)) != nullptr; }));
    // The format stays YUY2, so 640 x 480 resolves to index 4. Its header read is the fourth and
    // does not return.
    choose(panel->resolutionDropdown(), QStringLiteral("640 x 480"));
    // The wait must be longer than the 3 seconds the notifier allows the camera before it gives
    // up.
    ASSERT_TRUE(waitUntil([&] { return !panel->shownError().isEmpty(); }, 15000));
    EXPECT_EQ(panel->shownError(),
              QStringLiteral("NATIVE_TIMEOUT: getHeaderVersion did not complete within 3 "
                             "seconds after applying format index 4."));
    // The release is waited for separately, as the session may still be there when the error
    // appears.
    ASSERT_TRUE(waitUntil([&] { return !store().mainLocalSession; }, 15000));
    const QStringList after = loggerMessages();
    ASSERT_FALSE(after.isEmpty());
    // The messages are oldest first, so the last one is the newest; the check above makes sure
    // there is one.
    EXPECT_EQ(after.back(),
              QStringLiteral("Camera released | Format timeout while checking camera response."));
}

}  // namespace
}  // namespace zv::test
