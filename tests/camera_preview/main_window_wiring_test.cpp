/*
 * Checks that composing the workspace joins features that are built apart from each other to the
 * main camera. The fixture composes a container, puts a recording handoff back in and lists the
 * cameras; its tests then select a USB or Bralix camera and look at what the workspace, firmware
 * and property control providers make of it. One test needs no fixture: it compares a plain
 * container with a composed one to show which links come from the composition alone. No test here
 * starts the preview, so streaming flags are expected to be false.
 */
#include <gtest/gtest.h>

#include "app/workspace/main_camera_composition.h"
#include "app/workspace/workspace_composition.h"
#include "camera_selection_fixture.h"
#include "features/bralix/di/bralix_stream_session_guard_provider.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/domain/services/main_preview_property_refresher.h"
#include "features/camera_preview/presentation/providers/preview_main_camera_selection_handoff.h"
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/di/main_camera_selection_handoff_provider.h"
#include "features/property_controls/presentation/providers/property_control_target_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

class MainWindowWiringTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    void SetUp() override {
        // Composition has to come before the override, because the later override wins. The other
        // way round, selections would go to the preview's handoff and the fixture would record
        // nothing.
        composeWorkspace(container);
        // The fixture's recording handoff stands in for the preview's that the composition put in.
        container.overrideWith<MainCameraSelectionHandoff>(mainCameraSelectionHandoffProvider, handoff);
        startWithOptions();
    }
};

TEST_F(MainWindowWiringTest, TheWorkspaceCameraKindAndTheFirmwarePanelFollowTheMainCamera) {
    // Both providers are read once, before any selection, so the checks below show that they
    // follow the main camera and do not just start with the right value.
    auto& kind = container.read(workspaceMainCameraKindProvider);
    auto& firmware = container.read(firmwareLocalCameraContextProvider);
    EXPECT_FALSE(kind.state());

    select(kBralixIp);
    EXPECT_TRUE(kind.state());
    // A Bralix camera leaves the firmware panel without a local camera, even though a main camera
    // is selected.
    EXPECT_FALSE(firmware.camera());

    select(kUsb0);
    EXPECT_FALSE(kind.state());
    EXPECT_EQ(firmware.state(), camera().state());
    ASSERT_TRUE(firmware.camera());
}

QCoro::Task<void> askFirmwareStop(GuardedFirmwareMainPreviewAccess* access, QString devicePath,
                                  std::shared_ptr<std::optional<bool>> stopped) {
    // Path and result pointer are parameters held by value, so they stay alive in the coroutine
    // while the stop is awaited.
    auto stopping = access->stopPreviewInTransaction(devicePath);
    *stopped = co_await std::move(stopping);
}

TEST_F(MainWindowWiringTest, ThePropertyControlsLearnThePreviewTargetAndFirmwareFindsNoStreamToStop) {
    auto& status = container.read(propertyPreviewStreamingStatusProvider);
    EXPECT_EQ(status.state(), PropertyPreviewStreamingStatus{});

    select(kUsb0);
    // The last field says whether the preview streams. Selecting a camera changes type and id but
    // leaves it false.
    EXPECT_EQ(status.state(), (PropertyPreviewStreamingStatus{CameraType::local, kUsb0, false}));
    select(kBralixIp);
    EXPECT_EQ(status.state(), (PropertyPreviewStreamingStatus{CameraType::bralix, kBralixIp, false}));

    // The preview does not stream: the update has to stop the stream itself.
    select(kUsb0);
    auto* access = &container.read(guardedFirmwareMainPreviewAccessProvider);
    auto stopped = std::make_shared<std::optional<bool>>();
    // The in-transaction stop belongs inside an exclusive run, so it is called from within one.
    // The lambda only passes on the task and keeps nothing that the coroutine needs.
    await(access->runExclusive([access, stopped] { return askFirmwareStop(access, kUsb0, stopped); }));
    // The result starts out empty, so false means that the stop was asked for and found no stream,
    // not that it never ran.
    EXPECT_EQ(*stopped, false);
}

// The Bralix client and the selection sit below what they work with; only the composition joins
// them: the client's stream sessions queue in the main camera lifecycle guard and the selection
// stops the main preview.
TEST(MainCameraCompositionTest, JoinsTheBralixGuardAndThePreviewHandoffToTheMainCamera) {
    ProviderContainer alone;
    // Addresses are compared through the shared base type. Different objects mean that two runs
    // would not wait for each other; the composed container below has to give the same object for
    // both.
    EXPECT_NE(&alone.read(bralixStreamSessionGuardProvider),
              static_cast<ExclusiveRunGuard*>(&alone.read(mainCameraLifecycleGuardProvider)));
    EXPECT_TRUE(
        dynamic_cast<NoPreviewMainCameraSelectionHandoff*>(&alone.read(mainCameraSelectionHandoffProvider)));

    ProviderContainer composed;
    composeMainCamera(composed);
    EXPECT_EQ(&composed.read(bralixStreamSessionGuardProvider),
              static_cast<ExclusiveRunGuard*>(&composed.read(mainCameraLifecycleGuardProvider)));
    EXPECT_TRUE(
        dynamic_cast<PreviewMainCameraSelectionHandoff*>(&composed.read(mainCameraSelectionHandoffProvider)));
}

TEST_F(MainWindowWiringTest, AfterAStartTheControlsOfTheMainCameraReadTheirValuesAgain) {
    LogCapture logs;
    auto& refresher = container.read(mainPreviewPropertyRefresherProvider);
    await(refresher.refresh());
    EXPECT_TRUE(logs.withMessage("Refreshed property controls").empty()) << "no main camera: nothing to read";

    select(kUsb0);
    await(refresher.refresh());
    const auto refreshed = logs.withMessage("Refreshed property controls");
    // The capture covers both refreshes, so exactly one entry also confirms that the first one
    // logged nothing.
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0].tag, "RefreshPropertyControlsUseCase");
    // A missing field counts as 0 and fails here, so the refresh must have reported at least one
    // control.
    EXPECT_GT(refreshed[0].value("totalCount").value_or(0).toInt(), 0);
}

}  // namespace
}  // namespace zv::test
