// The program's own main window over the real plug-in host and the simulated camera SDK: what a
// user sees at start, choosing a camera, no camera at first, a camera released as unhealthy, and
// "Don't show again" across two starts. ZV_SCREENSHOT_DIR=<folder> saves a picture of each dialog.
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/presentation/my_app.h"
#include "app/presentation/screens/home_screen.h"
#include "app/workspace/workspace_composition.h"
#include "core/di/core_providers.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/preferences/preference_providers.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/widgets/camera_selection_button.h"
#include "features/main_camera/presentation/widgets/camera_selection_dialog.h"
#include "features/main_camera/presentation/widgets/local_camera_unhealthy_dialog.h"
#include "features/main_camera/presentation/widgets/no_camera_dialog.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/common/kit_marks.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// Network cameras are not looked for: everything here is local.
class NoNetworkDiscovery final : public BackgroundBralixDiscoveryService {
public:
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    // Reports true although start() launches nothing, so code that checks it sees a running
    // service which never delivers a device or an error.
    bool isRunning() const override { return true; }
};

// One camera entry for a scenario. The text in extra lands right after the formats array, so it
// must be empty or begin with a comma, as in ", "faults": {...}". Nothing is escaped, so quotes in
// name or path would break the JSON. Two formats are listed so that a test can switch from one to
// the other.
QByteArray cameraJson(const QString& name, const QString& path, const QString& extra = {}) {
    return QStringLiteral(R"({"name": "%1", "devicePath": "%2", "interface": "USB",
        "formats": [{"width": 64, "height": 48, "framerate": 30, "format": "YUY2"},
                    {"width": 32, "height": 24, "framerate": 30, "format": "YUY2"}]%3})")
        .arg(name, path, extra)
        .toUtf8();
}

// start() loads the SDK once and then calls open(), which builds a fresh container and window.
// stop() undoes only what open() did, so a test may call stop() and open() again for a second
// start on the same host.
class StartupRoadTest : public ::testing::Test {
protected:
    // Also runs after a test that called stop() itself or whose SDK failed to load; stop() copes
    // with an empty app and container.
    void TearDown() override { stop(); }

    // Loads the SDK with scenario and opens the main window on it.
    void start(const QByteArray& scenario) {
        const QString error = loadSimulatedSdk(*host, sdkDir, scenario);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        open();
    }
    void open() {
        // Every override goes in before composeWorkspace() and the first read, so nothing is built
        // from a provider that is replaced afterwards. The store is whatever prefs points to at
        // this moment; a test that wants another one must assign it before open().
        container = std::make_unique<ProviderContainer>();
        container->overrideWith(pluginHostProvider, host);
        container->overrideWith<PreferenceStore>(preferenceStoreProvider, prefs);
        container->overrideWith<AppCleanupRegistry>(appCleanupRegistryProvider,
                                                    std::make_shared<AppCleanupRegistry>(50, 1));
        container->overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                  std::make_shared<NoNetworkDiscovery>());
        composeWorkspace(*container);
        auto& theme = container->read(themeNotifierProvider);
        await(theme.initialize());
        app = std::make_unique<MyApp>(*container, theme, false,
                                      std::vector<SimulationProviderInitializer::WarmUp>{});
        app->resize(1188, 720);
        app->show();
        // Only initialization is awaited here. A start-up dialog may come later, so each test
        // waits for its own.
        ASSERT_TRUE(waitUntil([&] { return app->initializer()->isInitialized(); }));
    }
    void stop() {
        app.reset();
        // Reads the closed window started end first: they borrow the container's services.
        settle();
        if (container) container->disposeAll();
        container.reset();
    }
    RootNavigator* navigator() const { return app->findChild<RootNavigator*>(); }
    // Null stands for no navigator, no open route, or a top panel of another type, so this can be
    // polled while dialogs come and go. Dialogs below the top one are not seen.
    template <class T>
    T* topDialog() const {
        auto* route = navigator() ? navigator()->topRoute() : nullptr;
        return route ? qobject_cast<T*>(route->panel()) : nullptr;
    }
    // Does nothing, not even settle(), unless the variable is set. The result of save() is not
    // checked, so a folder that cannot be written to costs the picture and not the test.
    void shot(const QString& name) {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        settle();
        app->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    // Titles in the order findChildren() meets the buttons, without the disabled cells that fill
    // up a page: a page with one camera has eight buttons but yields one title.
    QStringList titles(CameraSelectionDialog* dialog) {
        QStringList out;
        for (auto* b : dialog->findChildren<CameraSelectionButton*>()) {
            if (b->state() != CameraButtonState::disabled) out << b->title();
        }
        return out;
    }
    // The dialog can be on top before its grid exists, so both are polled and the pointer is
    // looked up afresh each time. A time-out is recorded as a failure, yet the last value is still
    // returned; it may be null, which is why callers assert on it.
    CameraSelectionDialog* waitForGrid() {
        CameraSelectionDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                dialog = topDialog<CameraSelectionDialog>();
                return dialog && dialog->findChild<QWidget*>("camera-selection-grid");
            },
            10000));
        return dialog;
    }

    // Members are destroyed in reverse order, so the directory given to loadSimulatedSdk() is
    // removed only after the fixture has let go of the host.
    QTemporaryDir sdkDir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    // Empty for every test, so no saved choice carries over from one test to another.
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<MyApp> app;
};

TEST_F(StartupRoadTest, TheBuiltInCamerasAreListedAndChoosingOneMakesItTheMainCamera) {
    start(R"({"timing": {"openMs": 1}})");
    // The start-up delay and the order around it are the start-up flow tests' (with a delay of their
    // own); here the dialog only has to come.
    auto* dialog = waitForGrid();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(titles(dialog), (QStringList{"HZC-AR0234-C", "AP1302-AR0830-C", "GM2-AR0233-C", "HZB-AR0822-C",
                                           "KROB-AR0144-M", "UnknownBoot"}));
    // Six cameras fit on one page of eight cells, so the button exists but stays hidden.
    EXPECT_FALSE(dialog->findChild<QWidget*>("camera-selection-next-page")->isVisible());
    EXPECT_TRUE(dialog->findChild<QWidget*>("dialog-title-bar")) << "the window's dialog title bar";
    shot("camera-selection");

    CameraSelectionButton* chosen = nullptr;
    for (auto* b : dialog->findChildren<CameraSelectionButton*>()) {
        if (b->title() == "AP1302-AR0830-C") chosen = b;
    }
    ASSERT_TRUE(chosen);
    // The subtitle shows the device path, the same string that becomes the id of the main camera
    // below.
    EXPECT_EQ(chosen->subtitle(), "/dev/video2");
    QTest::mouseClick(chosen, Qt::LeftButton);
    auto& camera = container->read(cameraInformationNotifierProvider);
    ASSERT_TRUE(
        waitUntil([&] { return camera.state().status == MainCameraSelectionStatus::selected; }, 10000));
    EXPECT_EQ(camera.state().id, "/dev/video2");
    ASSERT_TRUE(camera.state().localCamera);
    EXPECT_EQ(camera.state().localCamera->name(), "AP1302-AR0830-C");
    // The selected status and the closing of the dialog are awaited separately, since the one does
    // not prove the other.
    ASSERT_TRUE(waitUntil([&] { return navigator()->routes().isEmpty(); }));
}

TEST_F(StartupRoadTest, NineCamerasMakeTwoPages) {
    QByteArray cameras;
    // Gives CAM-0 on /dev/video0 up to CAM-8 on /dev/video16, with a comma before each entry but
    // the first.
    for (int i = 0; i < 9; ++i) {
        if (i) cameras += ",";
        cameras += cameraJson(QStringLiteral("CAM-%1").arg(i), QStringLiteral("/dev/video%1").arg(i * 2));
    }
    start(R"({"timing": {"openMs": 1}, "cameras": [)" + cameras + "]}");
    auto* dialog = waitForGrid();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(titles(dialog).size(), 8);
    auto* next = dialog->findChild<QWidget*>("camera-selection-next-page");
    ASSERT_TRUE(next->isVisible());
    QTest::mouseClick(next, Qt::LeftButton);
    settle();
    // Collected only after settle(), because findChildren() would also count any first-page cells
    // still waiting to be deleted.
    const auto buttons = dialog->findChildren<CameraSelectionButton*>();
    EXPECT_EQ(titles(dialog), QStringList{"CAM-8"});
    EXPECT_EQ(buttons.size(), 8) << "one camera and seven disabled cells";
    EXPECT_TRUE(dialog->findChild<QWidget*>("camera-selection-previous-page")->isVisible());
    shot("camera-selection-page-2");
}

TEST_F(StartupRoadTest, ACameraMissingAtFirstBringsNoCameraThenTheSelection) {
    // Missing from the first three discoveries: the start-up scan and the no-camera dialog's first
    // refresh find nothing, a later poll finds it.
    start(R"({"timing": {"openMs": 1}, "cameras": [)" +
          cameraJson("Late camera", "/dev/video0", R"(, "presence": {"absentFrom": 1, "absentCount": 3})") +
          "]}");
    // Has to be awaited before the grid: topDialog() sees only the top route, and this dialog
    // gives way once the camera is found.
    ASSERT_TRUE(waitUntil([&] { return topDialog<NoCameraDialog>() != nullptr; }, 10000));
    shot("no-camera");
    auto* dialog = waitForGrid();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(titles(dialog), QStringList{"Late camera"});
    // One route means the no-camera dialog was taken away and not left underneath the selection.
    EXPECT_EQ(navigator()->routes().size(), 1);
}

TEST_F(StartupRoadTest, ACameraReleasedAsUnhealthyIsNamedInItsDialog) {
    // Opening reads the header version once; the next read, the check after a format change, hangs.
    start(R"({"timing": {"openMs": 1}, "cameras": [)" +
          cameraJson("Hanging camera", "/dev/video0",
                     R"(, "faults": {"getHeaderVersion": {"hang": true, "afterCalls": 1}})") +
          "]}");
    auto* dialog = waitForGrid();
    ASSERT_TRUE(dialog);
    // The only camera sits in the first cell; the cells after it are disabled.
    QTest::mouseClick(dialog->findChildren<CameraSelectionButton*>().first(), Qt::LeftButton);
    auto& camera = container->read(cameraInformationNotifierProvider);
    ASSERT_TRUE(
        waitUntil([&] { return camera.state().status == MainCameraSelectionStatus::selected; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return navigator()->routes().isEmpty(); }));

    // The preview and restart callbacks do nothing, so the use case runs without a real preview.
    // Its other services come from the window's own container, which is how the release reaches
    // the notifier and the dialog checked below.
    auto noPreview = [](QString) -> QCoro::Task<> { co_return; };
    auto noRestart = []() -> QCoro::Task<> { co_return; };
    ApplyMainLocalCameraStreamFormatUseCase apply(
        container->read(eventBusProvider), container->read(localCameraMainSessionStoreProvider),
        container->read(quorbelDeviceDatasourceProvider),
        container->read(localCameraStreamOrchestratorProvider), noPreview, noRestart, 300);
    // Picks the format not in use, so a real change is asked for: index 0 gives 1, and index 1
    // gives 0.
    const int other = camera.state().localCamera->selectedFormatIndex() == 0 ? 1 : 0;
    // The caller gets the hang as an exception; the dialog arrives on its own afterwards and is
    // polled for.
    EXPECT_THROW(await(apply.call(other)), std::exception);
    ASSERT_TRUE(waitUntil([&] { return topDialog<LocalCameraUnhealthyDialog>() != nullptr; }, 10000));
    EXPECT_EQ(camera.state().status, MainCameraSelectionStatus::none);
    auto* message =
        topDialog<LocalCameraUnhealthyDialog>()->findChild<QLabel*>("local-camera-unhealthy-message");
    EXPECT_TRUE(message->text().startsWith("Hanging camera stopped responding and was released."))
        << message->text().toStdString();
    shot("camera-unhealthy");
}

TEST_F(StartupRoadTest, DontShowAgainHoldsForTheNextStart) {
    QTemporaryDir config;
    // Backed by a file instead of memory, and set before start() because open() hands the current
    // store to the container.
    prefs = std::make_shared<SettingsPreferenceStore>(config.filePath("zv.conf"));
    start(R"({"timing": {"openMs": 1}})");
    auto* dialog = waitForGrid();
    ASSERT_TRUE(dialog);
    // Ticking the box must be enough to save the choice: no camera is chosen and the window is
    // closed straight afterwards.
    QTest::mouseClick(dialog->findChild<KitCheckBox*>("camera-selection-dont-show-again"), Qt::LeftButton);
    settle();
    stop();

    // A new store object on the same path, so the choice has to come by way of zv.conf and not
    // from the first object's memory.
    prefs = std::make_shared<SettingsPreferenceStore>(config.filePath("zv.conf"));
    // Capturing starts before open(), since the message may be logged while the window is still
    // starting.
    LogCapture logs;
    // open() and not start(): the host still has the SDK loaded from the first start.
    open();
    // A dialog that stays away gives nothing to wait for, so the log message serves as the sign
    // that the decision was made. The settle() after it gives a wrongly opened dialog time to show
    // up before the routes are checked.
    ASSERT_TRUE(waitUntil(
        [&] {
            return logs.find(QStringLiteral("Local camera selection dialog disabled by user preference"))
                .has_value();
        },
        5000));
    settle(20);
    EXPECT_TRUE(navigator()->routes().isEmpty());
}

}  // namespace
}  // namespace zv::test
