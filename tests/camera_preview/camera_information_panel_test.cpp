/*
 * Drives the camera information panel as a user would, by clicks on its dropdown and buttons, and
 * checks both the widgets and the selection state behind them. The cameras are scripted by the
 * shared selection fixture, which also counts scans and opened sessions, so a test can prove that
 * nothing happened. An action changes the container's state and the panel follows it, which is why
 * tests call settle() or waitUntil() before they look at widgets. Developer mode and the x64 flag
 * decide which buttons are there.
 */
#include <memory>

#include <QTest>

#include <gtest/gtest.h>

#include "app/providers/developer_mode_provider.h"
#include "app/workspace/workspace_composition.h"
#include "camera_selection_fixture.h"
#include "features/camera_preview/di/camera_information_developer_mode_provider.h"
#include "features/camera_preview/presentation/widgets/camera_bootdata_dialog.h"
#include "features/camera_preview/presentation/widgets/camera_information.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/expandable_section.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv::test {
// Named, so its helpers keep apart from the other files' when they share a unity unit.
namespace camera_information_panel_test {

// The panel as the application puts it together, over the selection fixture's scripted cameras.
class CameraInformationPanelTest : public ::testing::Test, public CameraSelectionFixture {
protected:
    // The workspace is composed before the options start, so that what is read later finds the
    // application's wiring. The settings surface test at the end depends on it.
    void SetUp() override {
        composeWorkspace(container);
        startWithOptions();
    }

    // The window owns the panel. A second call replaces the window and so destroys the earlier
    // panel, which makes pointers from the first call stale. The platform is passed in as a
    // function, so both cases can be tested on one machine.
    CameraInformation* makePanel(bool x64 = true) {
        window = std::make_unique<QWidget>();
        window->resize(700, 600);
        auto* panel = new CameraInformation(container, window.get(), [x64] { return x64; });
        window->show();
        settle();
        return panel;
    }
    // Gives null when no child has this name or when the child is of another type. With the
    // default type it serves as a plain test for presence.
    template <class T = QWidget>
    T* part(CameraInformation* panel, const char* name) {
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    ActionButton* bootdataButton(CameraInformation* panel) {
        return part<ActionButton>(panel, "cameraInformationBootdataButton");
    }
    void setDeveloperMode(bool on) {
        container.read(cameraInformationDeveloperModeProvider).setEnabled(on);
        settle();
    }
    QString fieldValue(CameraInformation* panel, const QString& label) {
        auto* row = panel->findChild<QWidget*>(QStringLiteral("cameraInformationField:") + label);
        auto* value =
            row ? row->findChild<CameraInfoElidedLabel*>(QStringLiteral("cameraInformationFieldValue"))
                : nullptr;
        return value ? value->fullText() : QStringLiteral("<none>");
    }
    // Puts a selection in progress for the second listed camera.
    void pushSelecting() {
        MainCameraState selecting;
        selecting.status = MainCameraSelectionStatus::selecting;
        selecting.id = kUsb2;
        // The state is pushed straight in, with no session opened behind it, so it stays in
        // progress for as long as the test needs.
        scripted().push(selecting);
        settle();
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(CameraInformationPanelTest, TheBootdataButtonShowsOnlyInDeveloperModeAndNeedsALocalSession) {
    CameraInformation* panel = makePanel();
    ActionButton* button = bootdataButton(panel);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());

    setDeveloperMode(true);
    EXPECT_TRUE(button->isVisible());
    // Developer mode makes the button visible, but with no camera selected it can't be pressed.
    EXPECT_TRUE(button->isEffectivelyDisabled());
    // The tooltip wraps the button, so it is found as the button's parent.
    auto* tooltip = qobject_cast<CustomHoverTooltip*>(button->parentWidget());
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(tooltip->params().message, "Header Info");
    EXPECT_EQ(button->accessibleName(), "Open full camera bootdata dialog");

    select(kUsb0);
    settle();
    EXPECT_FALSE(button->isEffectivelyDisabled());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    RootNavigator* navigator = RootNavigator::of(panel);
    ASSERT_TRUE(navigator && navigator->topRoute());
    auto* dialog = qobject_cast<CameraBootdataDialog*>(navigator->topRoute()->panel());
    ASSERT_TRUE(dialog);
    // A press outside the box leaves it open.
    EXPECT_FALSE(navigator->topRoute()->maybeDismiss());
    dialog->closeDialog();
    settle();

    // A Bralix camera is selected but gives no local session, so the button is disabled again
    // while it stays visible.
    select(kBralixIp);
    settle();
    EXPECT_TRUE(button->isEffectivelyDisabled());
    setDeveloperMode(false);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(CameraInformationPanelTest, TheRouteButtonIsThereOnlyOffX64) {
    // On x64 the button is not created at all, so the check is for null and not for a hidden
    // widget.
    EXPECT_EQ(part(makePanel(true), "cameraInformationRouteConfigButton"), nullptr);

    // This destroys the first panel together with its window.
    CameraInformation* panel = makePanel(false);
    auto* route = part<ActionButton>(panel, "cameraInformationRouteConfigButton");
    ASSERT_TRUE(route);
    EXPECT_TRUE(route->isVisible());
    auto* tooltip = qobject_cast<CustomHoverTooltip*>(route->parentWidget());
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(tooltip->params().message, "Load route config yaml");
    EXPECT_EQ(tooltip->params().placement, CustomHoverTooltipPlacement::belowStart);
    QTest::mouseClick(route, Qt::LeftButton);
    settle();
    RootNavigator* navigator = RootNavigator::of(panel);
    ASSERT_TRUE(navigator && navigator->topRoute());
    EXPECT_EQ(navigator->topRoute()->panel()->objectName(), "routeConfigDialog");
}

TEST_F(CameraInformationPanelTest, AChoiceSelectsThatCameraAndTheStatusOrErrorFollows) {
    CameraInformation* panel = makePanel();
    ThemedDropdown* dropdown = panel->dropdown();
    EXPECT_EQ(dropdown->width(), 350);
    EXPECT_EQ(panel->width(), 490);
    // Local cameras come with their device path and the Bralix one with its address and a tag. The
    // positions matter below: index 1 is kUsb2 and index 0 is kUsb0.
    EXPECT_EQ(dropdown->config().items,
              QStringList({"HZC-AR0234-C (/dev/video0)", "AP1302-AR0830-C (/dev/video2)",
                           "Bralix Cam (127.0.0.2) [Bralix]"}));
    EXPECT_EQ(dropdown->config().hintText, "Select Camera");
    // With nothing selected the details section doesn't exist, so it has to be looked up again
    // after a selection.
    EXPECT_EQ(part(panel, "cameraInformationDetails"), nullptr);

    dropdown->toggleDropdown();
    settle();
    const QList<DropdownMenuItem*> items = dropdown->menuItems();
    ASSERT_EQ(items.size(), 3);
    QTest::mouseClick(items[1], Qt::LeftButton);
    // The click only starts the selection, so the test waits for the state to arrive before it
    // checks the id.
    ASSERT_TRUE(waitUntil([this] { return camera().state().status == MainCameraSelectionStatus::selected; }));
    EXPECT_EQ(camera().state().id, kUsb2);
    settle();
    EXPECT_EQ(dropdown->config().selectedIndex, 1);
    auto* details = part<ExpandableSection>(panel, "cameraInformationDetails");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->title(), "Camera Status");
    EXPECT_TRUE(details->isTileExpanded());
    EXPECT_EQ(fieldValue(panel, "USB Speed"), "5Gbit/s");
    EXPECT_EQ(fieldValue(panel, "Resolution"), "1920 x 1080");
    EXPECT_EQ(part(panel, "cameraInformationLeftColumn")->findChildren<CameraInfoElidedLabel*>().size(), 3);
    EXPECT_FALSE(part(panel, "cameraInformationError")->isVisible());

    // From here on kUsb0 reports no streaming formats, so choosing index 0 fails although another
    // camera was working a moment ago.
    factory->noFormats.insert(kUsb0);
    panel->chooseCamera(0);
    ASSERT_TRUE(waitUntil([this] { return camera().state().status == MainCameraSelectionStatus::error; }));
    settle();
    EXPECT_TRUE(part(panel, "cameraInformationError")->isVisible());
    EXPECT_EQ(part<QLabel>(panel, "cameraInformationErrorText")->text(),
              "Failed to select camera. No streaming formats were found.");
    // The failed choice doesn't fall back to the earlier camera: its details are gone and the
    // dropdown marks no item.
    EXPECT_EQ(part(panel, "cameraInformationDetails"), nullptr);
    EXPECT_FALSE(dropdown->config().selectedIndex);
}

TEST_F(CameraInformationPanelTest, ABusyPanelTakesNoChoiceAndNoRefresh) {
    CameraInformation* panel = makePanel();
    pushSelecting();
    ThemedDropdown* dropdown = panel->dropdown();
    EXPECT_TRUE(dropdown->config().isLoading);
    // While a selection runs, the hint names the camera being selected in place of "Select
    // Camera".
    EXPECT_EQ(dropdown->config().hintText, "AP1302-AR0830-C (/dev/video2)");
    EXPECT_TRUE(part(panel, "cameraInformationRefreshSpinner")->isVisible());
    EXPECT_TRUE(part<ActionButton>(panel, "cameraInformationRefreshButton")->isEffectivelyDisabled());

    // Scans have already run during setup, so the check below compares with this count and not
    // with zero.
    const int scans = gateway->scans;
    QTest::mouseClick(dropdown, Qt::LeftButton);
    settle();
    EXPECT_FALSE(dropdown->isMenuOpen());
    // These calls go around the disabled widgets and reach the panel directly, so its own check
    // for being busy is tested as well.
    panel->chooseCamera(0);
    panel->pressRefresh();
    settle();
    // No selection step was recorded and no session was opened, so the calls were dropped and did
    // not merely fail.
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(factory->opened, 0);
    EXPECT_EQ(gateway->scans, scans);
    EXPECT_EQ(camera().state().status, MainCameraSelectionStatus::selecting);
}

TEST_F(CameraInformationPanelTest, RefreshClearsTheSelectionAndScansAgain) {
    CameraInformation* panel = makePanel();
    select(kUsb0);
    settle();
    auto* refresh = part<ActionButton>(panel, "cameraInformationRefreshButton");
    EXPECT_FALSE(part(panel, "cameraInformationRefreshSpinner")->isVisible());
    auto* tooltip = qobject_cast<CustomHoverTooltip*>(refresh->parentWidget());
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(tooltip->params().message, "Clear selection and refresh camera list");
    // Taken just before the click, so that the scan made at startup can't pass for the one that
    // refresh causes.
    const int scans = gateway->scans;
    QTest::mouseClick(refresh, Qt::LeftButton);
    // The three waits follow the refresh: the selection is cleared, a new scan is counted, and the
    // panel stops being busy. Checking the widgets sooner could catch them halfway.
    ASSERT_TRUE(waitUntil([&] { return camera().state().status == MainCameraSelectionStatus::none; }));
    ASSERT_TRUE(waitUntil([&] { return gateway->scans > scans; }));
    ASSERT_TRUE(waitUntil([&] { return !panel->viewModel().isBusy; }));
    settle();
    EXPECT_EQ(part(panel, "cameraInformationDetails"), nullptr);
    EXPECT_FALSE(panel->dropdown()->config().selectedIndex);
}

TEST_F(CameraInformationPanelTest, ABralixMainCameraHasNoBootdataToShow) {
    select(kBralixIp);
    // Declared inside the test, so it and the dialog on it are destroyed before the fixture's
    // container, which the dialog uses.
    QWidget host;
    host.resize(900, 800);
    host.show();
    CameraBootdataDialog* dialog = CameraBootdataDialog::open(container, &host);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return !dialog->viewModel().isLoading; }));
    // A camera is selected here, but not a local one, and the dialog treats that like no selection
    // at all.
    EXPECT_TRUE(dialog->viewModel().hasError);
    EXPECT_EQ(dialog->viewModel().displayText, "Select a local camera to load bootdata.");
}

TEST_F(CameraInformationPanelTest, TheSettingsSurfaceHeadsWithThePanelThatFollowsTheAppsDeveloperMode) {
    // The panel comes from the registered surface definition and not from makePanel(), so this
    // covers the application's own wiring.
    const auto& definition = container.read(workspaceSurfaceDefinitionProvider, WorkspaceSurfaceId::settings);
    ASSERT_TRUE(definition.pinnedHeaderBuilder);
    window = std::make_unique<QWidget>();
    QWidget* built = definition.pinnedHeaderBuilder(container);
    // The builder gets only the container, so the test has to place the widget in a window, which
    // then owns it. This comes before show() because Qt hides a widget when its parent changes.
    built->setParent(window.get());
    auto* panel = qobject_cast<CameraInformation*>(built);
    ASSERT_TRUE(panel);
    window->show();
    settle();
    EXPECT_FALSE(bootdataButton(panel)->isVisible());
    // Developer mode is switched on through the application's key sequence, X then J then Q, and
    // not through the panel's own provider as in setDeveloperMode(). The button appearing shows
    // that the two are connected.
    for (const char* key : {"X", "J", "Q"}) processDeveloperModeKey(container, QString::fromLatin1(key));
    settle();
    EXPECT_TRUE(bootdataButton(panel)->isVisible());
}

}  // namespace camera_information_panel_test
}  // namespace zv::test
