/*
 * Takes the selection along its real road, from a USB camera to a Bralix camera to one that cannot
 * stream, with simulated devices at the far end. The container is composed as in the application,
 * and only the plug-in host, the preferences and the background discovery are replaced. After each
 * step the test compares the selection state, the session store and the simulator's own count of
 * open cameras, and at the end the text shown to the user.
 */
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/workspace/main_camera_composition.h"
#include "camera_selection_fixture.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/camera_preview/presentation/widgets/camera_selection_feedback_listener.h"
#include "frame_stats.h"
#include "presentation/feedback/snackbar_service.h"
#include "support/bralix_camera_rig.h"
#include "support/simulated_sdk_host.h"

namespace zv::test {
namespace {

// The real main session factory over the simulated camera SDK (through the real plug-in host) and
// the real Bralix client against the simulated camera on 127.0.0.2.
TEST(CameraSelectionRoadTest, SimulatedUsbCameraThenTheSimulatedBralixCameraThenACameraWithoutFormats) {
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    // dir is declared before host and so is removed after this function's hold on the host has
    // ended.
    const QString loadError = loadSimulatedSdk(*host, dir, R"({"timing": {"openMs": 1}})");
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    // Looked up in the loaded plug-in, so the count comes from the same library instance that
    // opens the cameras. The cast is unchecked: the function type must match the exported symbol.
    auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
    ASSERT_NE(handleStats, nullptr);
    auto openCameras = [&] {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s.openCameras;
    };

    BralixCameraRig rig;
    ASSERT_TRUE(rig.start());
    bralixsim::SimCamera* simCamera = rig.camera();

    {
        // The container lives in an inner scope so that it, the watch and the window are gone
        // before the host is shut down below.
        ProviderContainer container;
        composeMainCamera(container);
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleBackgroundDiscovery>());
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        WatchToken watch = options.watch();
        container.read(bralixProvider)
            .updateDiscoveredDevices({BralixEntity(BralixEntityFields{
                .ip = simCamera->address(), .deviceName = "bralix", .port = simCamera->httpPort()})});
        // Seven options: the Bralix camera offered above and six devices of the simulated SDK.
        ASSERT_TRUE(waitUntil([&] { return options.state().size() == 7; }, 15000)) << options.state().size();

        QWidget window;
        window.resize(600, 400);
        // Owned by the window through its parent. The window is declared after the container and
        // so goes first, taking the listener with it while the container still exists.
        auto* listener = new CameraSelectionFeedbackListener(container, new QWidget, &window);
        window.show();
        auto& camera = container.read(cameraInformationNotifierProvider);
        auto& store = container.read(localCameraMainSessionStoreProvider);

        await(camera.selectCamera("/dev/video0"));
        EXPECT_EQ(camera.state().status, MainCameraSelectionStatus::selected);
        ASSERT_TRUE(camera.state().localCamera);
        EXPECT_EQ(camera.state().localCamera->name(), "HZC-AR0234-C");
        ASSERT_TRUE(store.mainLocalSession);
        EXPECT_EQ(store.mainLocalSession->session().id, "main-/dev/video0");
        // Asked of the simulator and not of the store, so a session that is stored but not really
        // opened would show here.
        EXPECT_EQ(openCameras(), 1);

        await(camera.selectCamera(simCamera->address()));
        EXPECT_EQ(camera.state().status, MainCameraSelectionStatus::selected);
        EXPECT_EQ(camera.state().cameraType, CameraType::bralix);
        ASSERT_TRUE(camera.state().bralix);
        EXPECT_TRUE(camera.state().bralix->isConnected());
        EXPECT_FALSE(store.mainLocalSession);
        // The USB camera must really be closed by the change, not just dropped from the store.
        EXPECT_EQ(openCameras(), 0);

        // UnknownBoot lists no formats: the refusal names the way out. (Another camera without formats
        // gets the bare first sentence.)
        await(camera.selectCamera("/dev/video10"));
        // The same whole text is expected twice: in the state, and in the snackbar that the
        // listener shows from it.
        const QString refusal = QStringLiteral(
            "Failed to select camera. No streaming formats were found. UnknownBoot is in its boot loader and "
            "cannot stream: repair it with the Recondition Tool (Tools tab, Firmware Information).");
        EXPECT_EQ(camera.state().status, MainCameraSelectionStatus::error);
        EXPECT_EQ(camera.state().errorMessage, refusal);
        EXPECT_TRUE(camera.state().errorDetails);
        EXPECT_FALSE(store.mainLocalSession);
        // A refused camera must not leave its handle open after the format list turned out empty.
        EXPECT_EQ(openCameras(), 0);
        // Lets pending events run, so that the listener has reacted to the error before the
        // snackbar is read.
        settle();
        EXPECT_EQ(SnackbarMessenger::of(listener)->currentMessage(), refusal);
    }
    host->shutdown();
}

}  // namespace
}  // namespace zv::test
