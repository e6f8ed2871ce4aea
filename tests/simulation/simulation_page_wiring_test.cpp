/*
 * Runs the whole simulation page over a real grid notifier. Clicks and published events go in at
 * one end; the notifier calls its operations or changes its state, and the grid, the layout
 * controls and the snack bars follow. The operations are recorders that finish at once, so no
 * camera is touched. Effects arrive through the event loop, so a test waits for one step before it
 * takes the next.
 */
#include <set>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_restart_policy.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/presentation/pages/simulation_page.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "features/simulation/grid/presentation/widgets/simulation_bottom_controls.h"
#include "features/simulation/grid/presentation/widgets/simulation_camera_grid.h"
#include "features/simulation/grid/presentation/widgets/simulation_slot_widget.h"
#include "presentation/feedback/snackbar_service.h"
#include "simulation_page_fakes.h"
#include "simulation_test_support.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The recorders return this task instead of being coroutines themselves. They therefore note the
// call the moment they are invoked, and no coroutine frame depends on a lambda's captures.
QCoro::Task<> doneAtOnce() { co_return; }

// The page over a real grid notifier whose operations only record what they were asked.
struct PageRig {
    PageRig() {
        SimulationGridOperations ops;
        ops.streamAll = [this](SimulationSlotList slotList, std::set<int>) {
            // The number of slots handed over is enough to tell the whole pool from a selection.
            streamed.push_back(slotList.size());
            return doneAtOnce();
        };
        ops.stopAll = [this](SimulationSlotList) {
            ++stops;
            return doneAtOnce();
        };
        ops.clearSlot = [this](int slotIndex, bool) {
            cleared.push_back(slotIndex);
            return doneAtOnce();
        };
        ops.forgetSlotRuntime = [](int) {};
        auto& c = fake.container;
        // Preferences live in memory, so a rig starts with none stored and leaves nothing behind
        // on the machine.
        c.overrideWith<PreferenceStore>(preferenceStoreProvider, std::make_shared<InMemoryPreferenceStore>());
        // The factory keeps a copy of the operations, and three of them hold the rig's address.
        // The rig must therefore stay where it was built for as long as the container can use the
        // notifier.
        c.overrideFactory<SimulationGridNotifier>(
            simulationGridNotifierProvider, [ops](ProviderContainer& c) {
                return std::make_unique<SimulationGridNotifier>(
                    SimulationGridNotifier::Collaborators{
                        c.read(eventBusProvider), c.read(simulationSlotSessionStoreImplProvider),
                        c.read(simulationSlotConfigPreferenceStoreProvider),
                        SimulationSlotSnapshotService::instance(), SimulationSlotRestartPolicy::instance()},
                    ops);
            });
        // The page comes last, once the replacements are in place, because it takes its providers
        // from this container.
        page = std::make_unique<SimulationPage>(c);
        page->resize(1188, 640);
        page->show();
        QApplication::processEvents();
    }
    ~PageRig() {
        // The page goes while the container it uses still exists. Settling then lets queued work
        // run out, since the recorders' vectors are destroyed before the container, which is
        // declared first.
        page.reset();
        test::settle();
    }
    SimulationGridNotifier& notifier() { return fake.container.read(simulationGridNotifierProvider); }

    test::PageContainer fake;
    std::vector<qsizetype> streamed;
    int stops = 0;
    std::vector<int> cleared;
    std::unique_ptr<SimulationPage> page;
};

TEST(SimulationPageTest, ButtonsReachTheGridAndItsStateReachesTheViews) {
    PageRig rig;
    auto* bottom = rig.page->bottomControls();
    EXPECT_EQ(bottom->height(), SimulationBottomControls::kHeight);
    // QRect::bottom() names the last row inside the bar, hence the extra 1: a bar ending at row
    // 599 of a 640-high page leaves 640 - 599 - 1 = 40 rows.
    EXPECT_EQ(rig.page->height() - bottom->geometry().bottom() - 1, SimulationPage::kBottomSpace);
    // The logo is the window's header logo, flush right.
    EXPECT_EQ(bottom->logo()->metaObject()->className(), QByteArray("zv::LogoWidget"));
    EXPECT_EQ(bottom->logo()->geometry().right(), bottom->width() - 1);

    // A camera assigned by an event shows in its slot.
    auto slot = std::make_shared<const ReadySimulationSlot>(1, test::simUsbCamera(), SimulationSlotConfig{});
    // The container does not replace the event bus provider, so the notifier is expected to listen
    // on this process-wide bus.
    EventBus::instance().publish(std::make_shared<const SimulationSlotAssignedEvent>(*slot));
    ASSERT_TRUE(
        test::waitUntil([&] { return rig.page->findChild<QWidget*>("simulationSlotClearButton_1"); }));

    QTest::mouseClick(rig.page->findChild<QWidget*>("simulationStreamAllButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return rig.streamed.size() == 1; }));
    // Streaming hands over every slot of the pool, although only one holds a camera.
    EXPECT_EQ(rig.streamed.front(), SimulationState::maxSlotCount());
    QTest::mouseClick(rig.page->findChild<QWidget*>("simulationStopAllButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return rig.stops == 1; }));

    QTest::mouseClick(rig.page->findChild<QWidget*>("simulationLayoutButton_simulation4"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return rig.notifier().state().layout() == SimulationLayoutType::simulation4; }));
    EXPECT_EQ(rig.page->grid()->shownRows(), (QList<QList<int>>{{0, 1}, {2, 3}}));
    EXPECT_EQ(rig.page->layoutControls()->selected(), SimulationLayoutType::simulation4);

    // The layout moved the camera to the front; its clear button reaches the grid.
    ASSERT_TRUE(
        test::waitUntil([&] { return rig.page->findChild<QWidget*>("simulationSlotClearButton_0"); }));
    // The button has just been created; its position has to be settled before a click can hit it.
    QApplication::processEvents();
    QTest::mouseClick(rig.page->findChild<QWidget*>("simulationSlotClearButton_0"), Qt::LeftButton);
    // The index is 0, the camera's place after the move, and not the 1 it was assigned to.
    ASSERT_TRUE(test::waitUntil([&] { return rig.cleared == std::vector<int>{0}; }));
}

TEST(SimulationPageTest, EachNewGridErrorShowsAsARedSnackBar) {
    PageRig rig;
    EventBus::instance().publish(std::make_shared<const SimulationOperationFailedEvent>(
        2, QStringLiteral("assign_camera_to_slot"), QStringLiteral("Bad state: camera busy")));
    // Index 2 is shown as slot 3. Of the reason "Bad state: camera busy" the prefix is dropped and
    // the rest becomes a sentence, "Camera busy."
    auto* messenger = SnackbarMessenger::of(rig.page.get());
    // The bar names the slot as the window counts it; the slot itself says what failed and why.
    ASSERT_TRUE(test::waitUntil(
        [&] { return messenger->currentMessage() == "Slot 3 could not take the camera: Camera busy."; }));
    EXPECT_EQ(messenger->currentBackground(), SnackbarService::errorColor);
    EXPECT_EQ(rig.page->grid()->slotWidget(2)->failureText(),
              "Slot 3 could not take the camera: Camera busy.");
    // The failure text stays with the slot it concerns; its neighbour shows none.
    EXPECT_TRUE(rig.page->grid()->slotWidget(1)->failureText().isEmpty());
}

// A slot started on a camera that did not take all of its profile: an amber snack bar naming the slot,
// the profile and each value.
TEST(SimulationPageTest, ASlotProfileNotTakenWholeShowsAsAnAmberSnackBar) {
    PageRig rig;
    const ReadySimulationSlot ready(1, test::simUsbCamera(QStringLiteral("/dev/video2")),
                                    test::simProfileConfig(64, 48, 30, QStringLiteral("YUY2")));
    // The entry carries the value asked for, 100000, the value held, 16, and a range whose first
    // two numbers are the limits 0 and 60. The slot has index 1 and so appears as slot 2 in the
    // message.
    EventBus::instance().publish(std::make_shared<const SimulationSlotStreamingStartedEvent>(
        ready.toStreaming(),
        UntakenProfileProperties{{IspPropertyId::saturation, 100000, 16, PropertyRange{0, 60, 1, 16}}}));
    auto* messenger = SnackbarMessenger::of(rig.page.get());
    // The message present at the end is added to the failure output, because a mere timeout would
    // not show which part of the text differs.
    ASSERT_TRUE(test::waitUntil([&] {
        return messenger->currentMessage() ==
               "Slot 2: profile \"Road\" activated, but the camera did not take every value:\n"
               "Saturation: 100000 asked, 16 held (range 0-60)";
    })) << messenger->currentMessage().toStdString();
    EXPECT_EQ(messenger->currentBackground(), SnackbarService::warningColor);
}

}  // namespace
}  // namespace zv
