#include <gtest/gtest.h>

#include "app/workspace/workspace_composition.h"
#include "camera_selection_fixture.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"

namespace zv::test {
namespace {

class MainWindowWiringTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    void SetUp() override {
        composeWorkspace(container);
        startWithOptions();
    }
};

TEST_F(MainWindowWiringTest, TheWorkspaceCameraKindAndTheFirmwarePanelFollowTheMainCamera) {
    auto& kind = container.read(workspaceMainCameraKindProvider);
    auto& firmware = container.read(firmwareLocalCameraContextProvider);
    EXPECT_FALSE(kind.state());

    select(kBralixIp);
    EXPECT_TRUE(kind.state());
    EXPECT_FALSE(firmware.camera());

    select(kUsb0);
    EXPECT_FALSE(kind.state());
    EXPECT_EQ(firmware.state(), camera().state());
    ASSERT_TRUE(firmware.camera());
}

}  // namespace
}  // namespace zv::test
