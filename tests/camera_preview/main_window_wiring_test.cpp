#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/workspace/interim_camera_chooser.h"
#include "app/workspace/workspace_composition.h"
#include "camera_selection_fixture.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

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

TEST_F(MainWindowWiringTest, TheInterimChooserSelectsTheChosenOptionAndShowsTheError) {
    InterimCameraChooser chooser(container);
    chooser.resize(500, 300);
    chooser.show();
    settle();
    ThemedDropdown* dropdown = chooser.dropdown();
    EXPECT_EQ(dropdown->config().items,
              QStringList({"HZC-AR0234-C (/dev/video0)", "AP1302-AR0830-C (/dev/video2)",
                           "Bralix Cam (127.0.0.2) [Bralix]"}));
    EXPECT_EQ(dropdown->config().hintText, "Select Camera");
    EXPECT_FALSE(dropdown->config().isDisabled);

    dropdown->toggleDropdown();
    settle();
    const QList<DropdownMenuItem*> items = dropdown->menuItems();
    ASSERT_EQ(items.size(), 3);
    QTest::mouseClick(items[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return camera().state().status == MainCameraSelectionStatus::selected; }));
    EXPECT_EQ(camera().state().id, kUsb2);
    settle();
    EXPECT_EQ(dropdown->config().selectedIndex, 1);

    factory->noFormats.insert(kUsb0);
    select(kUsb0);
    settle();
    auto* error = chooser.findChild<QLabel*>("interimCameraError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Failed to select camera. No streaming formats were found.");
    EXPECT_FALSE(dropdown->config().selectedIndex);
}

}  // namespace
}  // namespace zv::test
