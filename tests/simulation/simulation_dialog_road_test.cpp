// The camera assignment dialog over the application's providers: the simulated camera SDK's scan
// fills its camera list, the slot editor checks the chosen camera, and a valid confirmation closes
// the dialog before it hands the choice on.
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_editor_controller.h"
#include "features/simulation/grid/presentation/widgets/available_cameras_dialog.h"
#include "frame_stats.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Four cameras of one product, their on-sensor profiles on.
const char* const kDialogRoadScenario = R"({
  "timing": {"openMs": 10},
  "cameras": [
    {"name": "HZA-AR0144-C-1A", "devicePath": "/dev/video0", "ospFlag": 1},
    {"name": "HZA-AR0144-C-1B", "devicePath": "/dev/video2", "ospFlag": 1},
    {"name": "HZA-AR0144-C-1C", "devicePath": "/dev/video4", "ospFlag": 1},
    {"name": "HZA-AR0144-C-1D", "devicePath": "/dev/video6", "ospFlag": 1}
  ]
})";

// The lists show the scan's cameras only.
class DialogRoadIdleDiscovery final : public BackgroundBralixDiscoveryService {
public:
    // Ends at once without calling either callback, so nothing but the SDK's scan can add an
    // entry, and the four items awaited below are the scenario's four cameras.
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    bool isRunning() const override { return true; }
};

// One dialog goes through the whole road, and each step needs the one before it: a refusal with no
// camera, a choice, the matching box, then the confirmation that closes the route.
TEST(SimulationDialogRoadTest, RefusesWithoutACameraThenClosesBeforeHandingOnTheMatchingChoice) {
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    const QString error = test::loadSimulatedSdk(*host, dir, kDialogRoadScenario);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The symbol exists only once the plugin is loaded, hence the assertion on the load above. The
    // cast is unchecked, so the function type has to keep the exported function's signature.
    auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
        host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
    ASSERT_TRUE(handleStats);
    // Asks the simulator anew at each call, so that waitUntil can poll it.
    const auto liveHandles = [&] {
        ZantrisdkSimHandleStats s{};
        handleStats(&s);
        return s.liveHandles;
    };
    {
        // This block ends the window and the container before the host is shut down. The window is
        // declared after the container and so is destroyed before it.
        ProviderContainer container;
        container.overrideWith(pluginHostProvider, host);
        // The overrides are in place before the dialog is built, so its first read of a provider
        // already meets the simulated host, a fresh preference store and the idle discovery.
        container.overrideWith(preferenceStoreProvider,
                               std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>()));
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<DialogRoadIdleDiscovery>());
        QWidget window;
        window.resize(1200, 800);
        window.show();
        std::vector<AvailableCamerasSubmission> submitted;
        // Starts as true, so the later EXPECT_FALSE can pass only if the callback ran and found
        // the route closed.
        bool openWhenSubmitted = true;
        // Captured by reference in the callback because it is assigned only after the push. The
        // QPointer turns null when the route is deleted, and a null route counts as closed.
        QPointer<NavigatorRoute> route;
        auto* dialog = new AvailableCamerasDialog(container, 0, SimulationSlotCameraDialogMode::add,
                                                  [&](const AvailableCamerasSubmission& s) {
                                                      openWhenSubmitted = route && route->isOpen();
                                                      submitted.push_back(s);
                                                  });
        // Turns null when the dialog is destroyed. The raw dialog pointer is not used after the
        // second confirmation, since that one leads to the deletion.
        QPointer<AvailableCamerasDialog> guard(dialog);
        RouteOptions options;
        options.dismissOnPressOutside = true;
        (void)RootNavigator::of(&window)->push(dialog, options);
        route = NavigatorRoute::of(dialog);
        ASSERT_TRUE(route);
        // The scan fills the list asynchronously, and selecting index 0 below needs the entry to
        // be there.
        ASSERT_TRUE(test::waitUntil([&] { return dialog->cameraDropdown()->config().items.size() == 4; }));

        // With nothing chosen the confirmation stops at validation: the reason is shown, the route
        // stays open and the callback is not run.
        dialog->pressConfirm();
        EXPECT_EQ(dialog->errorText()->text(), "Please select a camera");
        EXPECT_TRUE(route->isOpen());
        EXPECT_TRUE(submitted.empty());

        // Index 0 is the scenario's first camera, the one whose name is checked at the end. The
        // choice starts a check of its on-sensor profile, which the next line waits for.
        dialog->editor().selectCamera(0);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->editor().state().isCheckingOspProfile; }));
        ASSERT_TRUE(test::waitUntil([&] { return dialog->matchingOption()->isVisible(); }));
        // The next choice cleared the error line (its space stays, so the dialog does not move).
        EXPECT_TRUE(dialog->errorText()->text().isEmpty());
        // The scenario has four cameras and the grid starts empty: one goes to slot 0, which
        // leaves 4 - 1 = 3 of the same product.
        EXPECT_EQ(dialog->matchingDescription()->text(),
                  "Add 3 unassigned matching cameras to available slots.");
        // Ticking the box is what turns the submitted action into addMatching. The click goes to
        // the checkbox by its object name.
        QTest::mouseClick(dialog->findChild<QWidget*>("availableCamerasMatchingCheckbox"), Qt::LeftButton);

        dialog->pressConfirm();
        // Read straight after the press with no event loop in between, so the callback has to run
        // within pressConfirm.
        ASSERT_EQ(submitted.size(), 1u);
        // The order under test: the route was already closed when the choice was handed on.
        EXPECT_FALSE(openWhenSubmitted);
        const AvailableCamerasSubmission& s = submitted.front();
        EXPECT_EQ(s.action, AvailableCamerasSubmission::Action::addMatching);
        EXPECT_EQ(s.slotIndex, 0);
        EXPECT_EQ(s.localDeviceIndex, 0);
        EXPECT_EQ(s.configType, SimulationConfigType::defaultConfig);
        ASSERT_TRUE(s.camera);
        EXPECT_EQ(s.camera->displayName(), "HZA-AR0144-C-1A");
        // The route and its dialog go; the slot's editor goes with them.
        EXPECT_FALSE(route && route->isOpen());
        // Its deletion is posted; a test's event loop runs it here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        // The editor provider is keyed by slot index, and 0 is the slot this dialog was opened
        // for.
        EXPECT_FALSE(simulationSlotEditorProvider.isAlive(container, 0));
        // Gives the simulator's handles time to close while the container and the host still
        // exist. The result is not asserted.
        test::waitUntil([&] { return liveHandles() == 0; });
        test::settle();
    }
    // Comes after the block, when the container that was given this host is gone.
    host->shutdown();
}

}  // namespace
}  // namespace zv
