// The grid's values: layouts and enumerations, slot entities and their copies, the grid state and
// its copy rules, the events, the configuration preferences and the slot list operations.
#include <gtest/gtest.h>

#include "features/simulation/grid/domain/entities/simulation_state.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "simulation_test_support.h"

namespace zv {
namespace {

using test::simBralixCamera;
using test::simProfileConfig;
using test::simUsbCamera;

// Builds a ready slot behind the shared const base pointer that slot lists hold. Left out, the
// configuration is an empty one, which the model treats as the default configuration.
std::shared_ptr<const SimulationSlotEntity> modelReady(int index, SimulationCamera camera,
                                                       SimulationSlotConfig config = {}) {
    return std::make_shared<const ReadySimulationSlot>(index, std::move(camera), std::move(config));
}

// The configuration is fixed to the empty one, so slots built here can only match a request for
// the default type.
std::shared_ptr<const SimulationSlotEntity> modelStreaming(int index, SimulationCamera camera) {
    return std::make_shared<const StreamingSimulationSlot>(index, std::move(camera), SimulationSlotConfig{});
}

// Eight slots, with the given ones replaced.
SimulationSlotList modelSlots(std::initializer_list<std::shared_ptr<const SimulationSlotEntity>> configured) {
    // Starting from the initial state gives each index an empty slot. Each given slot then lands
    // at its own slotIndex(), whatever its place in the braces: it must not be null, its index
    // must lie in 0 to 7, and of two with the same index the later one stays.
    SimulationSlotList slotList = SimulationState::initial().slotList();
    for (const auto& slot : configured) slotList[slot->slotIndex()] = slot;
    return slotList;
}

// The rows follow the order of kSimulationLayoutTypes, since the loop pairs row i with entry i. A
// new layout needs its row at the same position.
TEST(SimulationModelTest, LayoutsEnumerationsAndTheirTexts) {
    struct Row {
        SimulationLayoutType layout;
        int count, rows, columns;
        const char* icon;
        const char* text;
    };
    const Row rows[] = {
        {SimulationLayoutType::simulation8, 8, 2, 4, "simulation8", "SimulationLayoutType.simulation8"},
        {SimulationLayoutType::simulation4, 4, 2, 2, "simulation4", "SimulationLayoutType.simulation4"},
        {SimulationLayoutType::simulation, 2, 1, 2, "simulation2", "SimulationLayoutType.simulation"},
        {SimulationLayoutType::simulation1, 1, 1, 1, "simulation1", "SimulationLayoutType.simulation1"},
    };
    // Has to stop the test on a mismatch: the loop below indexes kSimulationLayoutTypes by the
    // number of rows and would read past the end of a shorter array.
    ASSERT_EQ(kSimulationLayoutTypes.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.text);
        EXPECT_EQ(kSimulationLayoutTypes[i], r.layout) << "declaration order";
        EXPECT_EQ(simulationLayoutSlotCount(r.layout), r.count);
        // The product together with the row count below settles the columns: 8 slots in 2 rows
        // leave 4 columns, 2 slots in 1 row leave 2.
        EXPECT_EQ(simulationLayoutRows(r.layout) * simulationLayoutColumns(r.layout), r.count);
        EXPECT_EQ(simulationLayoutRows(r.layout), r.rows);
        EXPECT_EQ(simulationLayoutIcon(r.layout), r.icon);
        EXPECT_EQ(simulationLayoutTypeText(r.layout), r.text);
    }
    // The state's slot count matches the largest layout in the table, so a full grid still has a
    // slot for each position.
    EXPECT_EQ(SimulationState::maxSlotCount(), 8);

    // Reading the types by position checks the order of the array along with the labels.
    EXPECT_EQ(simulationConfigTypeLabel(kSimulationConfigTypes[0]), "Default");
    EXPECT_EQ(simulationConfigTypeLabel(kSimulationConfigTypes[1]), "OSP Profile");
    EXPECT_EQ(simulationConfigTypeLabel(kSimulationConfigTypes[2]), "Profile");
    EXPECT_EQ(simulationConfigTypeText(SimulationConfigType::ospProfile), "SimulationConfigType.ospProfile");
    EXPECT_EQ(simulationSlotStatusText(SimulationSlotStatus::streaming), "SimulationSlotStatus.streaming");
    EXPECT_EQ(simulationSlotRestartStrategyText(SimulationSlotRestartStrategy::globalLocalRestart),
              "SimulationSlotRestartStrategy.globalLocalRestart");
    EXPECT_EQ(simulationSlotAssignmentEventTypeText(SimulationSlotAssignmentEventType::updated),
              "SimulationSlotAssignmentEventType.updated");
    // Comparing addresses shows that each call returns a reference to the same object, not a fresh
    // copy. The next check compares by value.
    EXPECT_EQ(&SimulationSlotConfig::defaultConfig(), &SimulationSlotConfig::defaultConfig());
    EXPECT_EQ(SimulationSlotConfig::defaultConfig(), SimulationSlotConfig{});
}

TEST(SimulationModelTest, SlotsRoundTripAndCopyKeepingIndexAndConfiguration) {
    const SimulationSlotConfig config = simProfileConfig(32, 24, 15, "MJPG");
    const ReadySimulationSlot ready(3, simUsbCamera(), config);
    const StreamingSimulationSlot streaming = ready.toStreaming();
    EXPECT_EQ(streaming.status(), SimulationSlotStatus::streaming);
    EXPECT_TRUE(streaming.isStreaming());
    // Index, camera and configuration are the same on both sides, so only the change from ready to
    // streaming can make them differ. The cast compares through the base type, which lets slots of
    // different classes meet.
    EXPECT_FALSE(streaming == static_cast<const SimulationSlotEntity&>(ready));
    EXPECT_TRUE(streaming.toReady() == static_cast<const SimulationSlotEntity&>(ready));

    // Equal records in two objects are one camera; another selected format is another one.
    EXPECT_TRUE(ReadySimulationSlot(3, simUsbCamera(), config) ==
                static_cast<const SimulationSlotEntity&>(ready));
    EXPECT_FALSE(ReadySimulationSlot(3, simUsbCamera("/dev/video0", 1), config) ==
                 static_cast<const SimulationSlotEntity&>(ready));

    // A copy names only the fields it changes. Here that is the flag, so index 3, the
    // configuration and the camera must come from the source.
    const ReadySimulationSlot hidden = ready.copyWith({.isInfoHidden = true});
    EXPECT_TRUE(hidden.isInfoHidden());
    EXPECT_EQ(hidden.slotIndex(), 3);
    EXPECT_EQ(*hidden.config(), config);
    // Cameras are shared pointers, so this asks for the very same object, not just an equal
    // record.
    EXPECT_EQ(hidden.camera(), ready.camera()) << "left out, the camera stays";
    const auto other = simBralixCamera();
    // Copying a streaming slot gives a streaming slot again, even with another camera, and the
    // configuration stays. The source is `streaming`, not `hidden`, so the info flag is still
    // false.
    const StreamingSimulationSlot moved = streaming.copyWith({.camera = other});
    EXPECT_EQ(moved.camera(), other);
    EXPECT_FALSE(moved.isInfoHidden());
    EXPECT_EQ(*moved.config(), config);

    // An empty slot has null for both camera and configuration, so callers must check before
    // dereferencing either. Its index still counts in comparisons: empty 5 equals empty 5 but not
    // empty 4.
    const auto empty = SimulationSlotEntity::empty(5);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->camera(), nullptr);
    EXPECT_EQ(empty->config(), nullptr);
    EXPECT_TRUE(*empty == *SimulationSlotEntity::empty(5));
    EXPECT_FALSE(*empty == *SimulationSlotEntity::empty(4));
}

TEST(SimulationModelTest, StateInitialVisibleSlotsGetSlotAndCopyRules) {
    const SimulationState initial = SimulationState::initial();
    EXPECT_EQ(initial.layout(), SimulationLayoutType::simulation8);
    // Stops the test on another size, because the loop below reads indices 0 to 7.
    ASSERT_EQ(initial.slotList().size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(initial.slotList()[i]->isEmpty());
        EXPECT_EQ(initial.slotList()[i]->slotIndex(), i);
    }
    EXPECT_FALSE(initial.isBusy());
    EXPECT_FALSE(initial.error());

    const SimulationState two = initial.copyWith({.layout = SimulationLayoutType::simulation});
    EXPECT_EQ(two.visibleSlots().size(), 2);
    EXPECT_EQ(two.slotList().size(), 8) << "slots beyond the layout are kept";
    struct GetCase {
        int index;
        bool found;
    };
    // getSlot is bounded by the layout, not by the list: with two visible slots, index 2 gives
    // null although the list still holds eight. A negative index gives null too.
    for (const GetCase c : {GetCase{0, true}, GetCase{1, true}, GetCase{2, false}, GetCase{-1, false}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(two.getSlot(c.index) != nullptr, c.found);
    }

    const SimulationState failed =
        initial.copyWith({.error = QStringLiteral("broken"), .successMessage = "ok"});
    EXPECT_EQ(failed.error(), QStringLiteral("broken"));
    // Error and success message last for one state only, while layout, slots and the busy flag
    // carry over. A caller that wants to keep a message must name it again in each copy.
    const SimulationState busy = failed.copyWith({.isBusy = true});
    EXPECT_TRUE(busy.isBusy());
    EXPECT_FALSE(busy.error()) << "a copy that does not name the error clears it";
    EXPECT_FALSE(busy.successMessage());
    EXPECT_TRUE(busy.copyWith({.error = "x"}).isBusy()) << "the busy flag stays when left out";
    // With both messages already dropped, resetting the busy flag leaves nothing that differs from
    // the initial state.
    EXPECT_EQ(busy.copyWith({.isBusy = false}), initial);

    // Value equality reaches into the slots.
    const auto withCamera = initial.copyWith({.slotList = modelSlots({modelReady(1, simUsbCamera())})});
    // The two lists are built separately, so their slot pointers differ; the states are equal only
    // because the slots are compared by content.
    EXPECT_EQ(withCamera, initial.copyWith({.slotList = modelSlots({modelReady(1, simUsbCamera())})}));
    EXPECT_FALSE(withCamera == initial);
}

TEST(SimulationModelTest, EventsCarryTheirSlotAndTime) {
    const ReadySimulationSlot ready(2, simUsbCamera(), {});
    // Taken before the event is built, as a lower bound for its timestamp. The check allows
    // equality because both can fall on the same clock tick.
    const QDateTime before = QDateTime::currentDateTime();
    // The slot passed in is a temporary that ends with this statement, yet slot() is read later,
    // so the event has to hold its own copy.
    const SimulationSlotStreamingStartedEvent started(ready.toStreaming());
    EXPECT_EQ(started.slotIndex(), 2);
    EXPECT_GE(started.timestamp(), before);
    EXPECT_TRUE(started.slot().isStreaming());
    // A layout change concerns no single slot and reports -1, which is outside the valid indices.
    EXPECT_EQ(SimulationLayoutChangedEvent(SimulationLayoutType::simulation4).slotIndex(), -1);
    const SimulationOperationFailedEvent failed(4, simulation_operation::kApplySimulationSlotStreamFormat,
                                                "Bad state: x");
    EXPECT_EQ(failed.operation(), "apply_simulation_slot_stream_format");
    EXPECT_EQ(failed.typeName(), "SimulationOperationFailedEvent");
    const SimulationSlotUpdatedEvent updated(
        std::make_shared<const StreamingSimulationSlot>(ready.toStreaming()));
    EXPECT_EQ(updated.slotIndex(), 2);
    EXPECT_TRUE(updated.slot().isStreaming());
}

TEST(SimulationModelTest, PreferencesAreKeyedByCameraName) {
    SimulationSlotConfigPreferenceStore store;
    EXPECT_FALSE(store.get("CAM-A-C"));
    store.set("CAM-A-C", {SimulationConfigType::profile, 2});
    // A second set under the same name replaces the whole preference: the index 2 stored before
    // must not survive beside the new type.
    store.set("CAM-A-C", {SimulationConfigType::ospProfile, std::nullopt});
    EXPECT_EQ(store.get("CAM-A-C"),
              (SimulationSlotConfigPreference{SimulationConfigType::ospProfile, std::nullopt}));
    EXPECT_FALSE(store.get("CAM-B-C"));
}

TEST(SimulationModelTest, SnapshotOperations) {
    const auto& service = SimulationSlotSnapshotService::instance();
    const auto camA = simUsbCamera("/dev/video0");
    const auto bralix = simBralixCamera("127.0.0.2");
    // Slots 1 and 3 hold the same local camera, with a profile and with the default configuration,
    // and slot 5 streams a network camera. The remaining five are empty. The expectations below
    // depend on this arrangement.
    const SimulationSlotList slotList = modelSlots({modelReady(1, camA, simProfileConfig(64, 48, 30, "YUY2")),
                                                    modelReady(3, camA), modelStreaming(5, bralix)});

    EXPECT_EQ(service.slotAt(slotList, 1), slotList[1]);
    EXPECT_EQ(service.slotAt(slotList, 8), nullptr);
    EXPECT_EQ(service.slotAt(slotList, -1), nullptr);

    const auto replaced = service.replaceSlot(modelReady(0, bralix), slotList);
    EXPECT_EQ(replaced[0]->camera(), bralix);
    EXPECT_TRUE(slotList[0]->isEmpty()) << "the given list is not changed";
    // Index 8 is one past the last slot: the list comes back with equal content and is not
    // extended.
    const auto outside = service.replaceSlot(modelReady(8, bralix), slotList);
    EXPECT_TRUE(sameSimulationSlots(outside, slotList));
    EXPECT_EQ(outside.size(), 8);

    // The last argument is the slot to leave out of the search. Leaving out 1 finds the camera in
    // 3; leaving out 0 lets both match, and the lower index wins.
    EXPECT_EQ(service.findConflictingSlot(slotList, "/dev/video0", 1), slotList[3])
        << "its own slot is skipped";
    EXPECT_EQ(service.findConflictingSlot(slotList, "/dev/video0", 0), slotList[1])
        << "the first in list order";
    EXPECT_EQ(service.findConflictingSlot(slotList, "127.0.0.2", 5), nullptr);
    EXPECT_EQ(service.findConflictingSlot(slotList, "", 0), nullptr) << "empty slots hold no camera";

    struct AppliedCase {
        const char* what;
        SimulationConfigType type;
        std::optional<int> index;
        int slot;
        bool applied;
    };
    // The index matters only for the profile type: slot 1 matches index 0 but not 1, while slot 3
    // with the default type matches even when asked with 7. An empty or out-of-range slot has
    // nothing applied and gives false.
    const AppliedCase cases[] = {
        {"same profile index", SimulationConfigType::profile, 0, 1, true},
        {"another profile index", SimulationConfigType::profile, 1, 1, false},
        {"default ignores the index", SimulationConfigType::defaultConfig, 7, 3, true},
        {"another type", SimulationConfigType::ospProfile, std::nullopt, 3, false},
        {"empty slot", SimulationConfigType::defaultConfig, std::nullopt, 0, false},
        {"outside", SimulationConfigType::defaultConfig, std::nullopt, 9, false},
    };
    for (const AppliedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(service.hasAppliedConfiguration(*camA, c.type, c.index, c.slot, slotList), c.applied);
    }
    SimulationSlotList osp = slotList;
    osp[2] = modelReady(2, camA, simProfileConfig(64, 48, 30, "YUY2", SimulationConfigType::ospProfile));
    // Like the default type, an OSP profile is matched without regard to the index, here 4.
    EXPECT_TRUE(service.hasAppliedConfiguration(*camA, SimulationConfigType::ospProfile, 4, 2, osp));
    // Slot 3 does have the default configuration, but for the local camera, so the camera has to
    // match as well as the type.
    EXPECT_FALSE(service.hasAppliedConfiguration(*bralix, SimulationConfigType::defaultConfig, std::nullopt,
                                                 3, slotList))
        << "another camera";

    // Streaming slots become ready ones with their camera kept, as slot 5 shows. Slots that were
    // not streaming keep the same object, which the pointer comparison on slot 1 checks.
    const auto normalized = service.normalizeRestartSlots(slotList);
    EXPECT_EQ(normalized[5]->status(), SimulationSlotStatus::ready);
    EXPECT_EQ(normalized[5]->camera(), bralix);
    EXPECT_EQ(normalized[1], slotList[1]) << "other slots stay as they are";

    EXPECT_TRUE(service.streamingLocalSlotIndexes(slotList).isEmpty())
        << "the only streaming slot is a network camera";
    const auto local = service.replaceSlot(modelStreaming(6, camA), slotList);
    // Both conditions are needed: slot 5 streams but is a network camera, slots 1 and 3 are local
    // but only ready, which leaves slot 6.
    EXPECT_EQ(service.streamingLocalSlotIndexes(local), QSet<int>{6});
}

}  // namespace
}  // namespace zv
