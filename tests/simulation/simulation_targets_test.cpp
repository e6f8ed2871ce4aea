// Configuring several slotList_ with one configuration: restart decisions, the sequential batch, the
// batch with a local restart and its recovery, and planning the matching cameras.
#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/simulation/grid/domain/usecases/add_matching_local_cameras_to_empty_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/update_matching_local_camera_configurations_usecase.h"
#include "simulation_assign_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::SimulationAssignRig;

// Every config built here carries the same profile "P", so two of them differ only in their index.
SimulationSlotConfig profileConfig(int index) {
    SimulationSlotConfig c;
    c.configType = SimulationConfigType::profile;
    c.profileIndex = index;
    c.profile = test::assignProfile(QStringLiteral("P"));
    return c;
}

// One row of the restart table. The slot's starting state comes from status and bralix, the
// request from sameCamera, type and profileIndex. A slot that isn't empty starts with profile 1,
// so a request for profile 1 on the same camera counts as unchanged.
struct RestartCase {
    const char* name;
    // "empty", "ready", "streaming"
    const char* status;
    // True puts the network camera in the slot, false the local CAM-1.
    bool bralix;
    // False requests the local CAM-3, whatever kind of camera the slot holds.
    bool sameCamera;
    SimulationConfigType type;
    // Left empty in the defaultConfig rows, which name no profile.
    std::optional<int> profileIndex;
    SimulationSlotRestartStrategy expected;
};

class SimulationTargetsRestartTest : public ::testing::TestWithParam<RestartCase> {};

// The slot holds a camera with profile 1.
TEST_P(SimulationTargetsRestartTest, Decision) {
    const RestartCase& c = GetParam();
    const SimulationCamera slotCamera = c.bralix
                                            ? SimulationCamera(test::simBralixCamera())
                                            : SimulationCamera(test::localOption("CAM-1", "/dev/video2"));
    const SimulationCamera newCamera =
        c.sameCamera ? slotCamera : SimulationCamera(test::localOption("CAM-3", "/dev/video6"));
    // Stays null unless status is one of the three strings tested below, so a row with a new
    // status also needs its own branch here.
    std::shared_ptr<const SimulationSlotEntity> slot;
    const QString status = QString::fromLatin1(c.status);
    if (status == "empty") slot = SimulationSlotEntity::empty(0);
    if (status == "ready")
        slot = std::make_shared<const ReadySimulationSlot>(0, slotCamera, profileConfig(1));
    if (status == "streaming")
        slot = std::make_shared<const StreamingSimulationSlot>(0, slotCamera, profileConfig(1));

    const auto& policy = SimulationSlotRestartPolicy::instance();
    EXPECT_EQ(policy.resolveAfterConfigure(*newCamera, c.type, c.profileIndex, slot.get()), c.expected);
    // The batch check has to agree with the decision for the single slot: it is true for
    // globalLocalRestart alone. A slotRestart row therefore expects false, since restarting one
    // network slot must not take down the local streams.
    const bool global = c.expected == SimulationSlotRestartStrategy::globalLocalRestart;
    EXPECT_EQ(policy.requiresSingleLocalRestart(c.type, c.profileIndex, SimulationSlotList{slot},
                                                {{0, newCamera, 1}}),
              global);
}

// A restart needs both a streaming slot and a real change. A ready slot going from profile 1 to 0
// gives none, and so does a streaming slot asked for profile 1 again. Asking that streaming local
// slot for profile 0, another type or another camera gives globalLocalRestart. The lambda turns
// each name into the test's suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulationTargetsRestartTest,
    ::testing::Values(RestartCase{"Empty",
                                  "empty",
                                  false,
                                  false,
                                  SimulationConfigType::defaultConfig,
                                  {},
                                  SimulationSlotRestartStrategy::none},
                      RestartCase{"ReadyChanged", "ready", false, true, SimulationConfigType::profile, 0,
                                  SimulationSlotRestartStrategy::none},
                      RestartCase{"StreamingUnchanged", "streaming", false, true,
                                  SimulationConfigType::profile, 1, SimulationSlotRestartStrategy::none},
                      RestartCase{"StreamingLocalOtherProfile", "streaming", false, true,
                                  SimulationConfigType::profile, 0,
                                  SimulationSlotRestartStrategy::globalLocalRestart},
                      RestartCase{"StreamingLocalOtherType",
                                  "streaming",
                                  false,
                                  true,
                                  SimulationConfigType::defaultConfig,
                                  {},
                                  SimulationSlotRestartStrategy::globalLocalRestart},
                      RestartCase{"StreamingLocalOtherCamera", "streaming", false, false,
                                  SimulationConfigType::profile, 1,
                                  SimulationSlotRestartStrategy::globalLocalRestart},
                      RestartCase{"StreamingNetworkChanged",
                                  "streaming",
                                  true,
                                  true,
                                  SimulationConfigType::defaultConfig,
                                  {},
                                  SimulationSlotRestartStrategy::slotRestart}),
    [](const auto& info) { return std::string(info.param.name); });

// Slots are numbered from 0 in list order, while the camera number serves both as the lookup key
// and as the local device index. {1, 2} gives slot 0 with camera 1 and slot 1 with camera 2.
QList<SimulationSlotConfigurationTarget> targetsOf(const SimulationAssignRig& rig,
                                                   std::initializer_list<int> cams) {
    QList<SimulationSlotConfigurationTarget> out;
    int slot = 0;
    for (const int cam : cams) out.append({slot++, rig.camera(cam), cam});
    return out;
}

TEST(SimulationTargetsTest, OutOfRangeTargetStopsTheBatchAfterTheEarlierOnes) {
    SimulationAssignRig rig;
    QList<SimulationSlotConfigurationTarget> targets = targetsOf(rig, {1, 2});
    // The bad target goes last, so the two valid ones are handled before the batch stops.
    targets.append({8, rig.camera(3), 3});

    const auto result = test::await(rig.targets(SimulationConfigType::profile, 1, rig.grid, targets));

    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, QStringLiteral("Simulation slot 8 is out of range."));
    // A failed batch isn't rolled back: the returned list keeps the slots configured before the
    // failure.
    EXPECT_FALSE(result.slotList[0]->isEmpty());
    EXPECT_FALSE(result.slotList[1]->isEmpty());
    EXPECT_EQ(rig.localCameras.open.size(), 2);
    // Remembered for every local target, also the failing one.
    EXPECT_EQ(rig.preferences.get("CAM-3"),
              (SimulationSlotConfigPreference{SimulationConfigType::profile, 1}));
}

// Streams the rig's configured slotList_ through stream-all and keeps the list as the notifier would.
void streamConfigured(SimulationAssignRig& rig) {
    test::await(rig.streamAll(rig.grid));
    // Lets pending work finish, so that the started events are all there before the loop reads
    // them.
    test::settle();
    for (const auto& started : rig.events.started) {
        // The restart decision looks at the slot's type in the list. If the slots stayed ready
        // here, a later change would count as none and no stream would be restarted.
        rig.grid[started->slotIndex()] = std::make_shared<const StreamingSimulationSlot>(started->slot());
    }
}

TEST(SimulationTargetsTest, ChangingAStreamingLocalSlotRestartsEveryLocalStream) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    ASSERT_TRUE(rig.configureSlot(1, rig.camera(2), 2).success);
    streamConfigured(rig);
    ASSERT_TRUE(rig.grid[0]->isStreaming() && rig.grid[1]->isStreaming());
    // Drops the events of the setup, so that the positions searched below belong to the restart
    // and not to the first start.
    rig.log.clear();
    rig.texts().clear();

    // Slot 0 is the only target. Slot 1 is left out on purpose, yet it must be stopped and started
    // along with it.
    const auto result =
        test::await(rig.targets(SimulationConfigType::profile, 1, rig.grid, {{0, rig.camera(1), 1}}));

    ASSERT_TRUE(result.success) << rig.texts().join("; ").toStdString();
    const int stop0 = rig.texts().indexOf("stopped 0");
    const int stop1 = rig.texts().indexOf("stopped 1");
    const int updated = rig.texts().indexOf("updated 0 ready");
    // indexOf gives -1 for a missing event, which would pass as "earlier" in the order check
    // below, so both stops must be found first. A missing update needs no check of its own: -1
    // can't be greater than the stops.
    ASSERT_GE(stop0, 0) << rig.texts().join("; ").toStdString();
    ASSERT_GE(stop1, 0);
    EXPECT_LT(std::max(stop0, stop1), updated);
    // Searching from the update onwards proves that both streams start after the new configuration
    // is in place.
    EXPECT_TRUE(rig.texts().mid(updated).contains("started 0"));
    EXPECT_TRUE(rig.texts().mid(updated).contains("started 1"));
    // The new profile's format (64x48) is written before the start.
    EXPECT_TRUE(rig.log.contains("setFormat(100,0)")) << rig.log.join("; ").toStdString();
}

TEST(SimulationTargetsTest, ChangingAStreamingNetworkSlotRestartsOnlyThatSlot) {
    SimulationAssignRig rig;
    rig.bralix->formats = test::simBralixFormats();
    rig.bralix->codecs = {{QStringLiteral("h264"), {}, true}};
    // The network camera finds its profiles under its own key, and the batch below picks the entry
    // at index 0.
    rig.profileStore.collections.insert(
        "bralix-sim", ProfileCollection{"bralix-sim", {test::assignProfile("B", 1280, 720, 30, "NV12")}, 0});
    // This local stream is the control: it must keep running while the network slot changes.
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    ASSERT_TRUE(rig.configureSlot(1, test::simBralixCamera(), std::nullopt).success);
    streamConfigured(rig);
    ASSERT_TRUE(rig.grid[0]->isStreaming() && rig.grid[1]->isStreaming())
        << rig.texts().join("; ").toStdString();
    rig.texts().clear();
    rig.log.clear();

    // The camera is taken from the slot itself, so only the configuration changes. A network
    // camera has no local device index, hence the nullopt.
    const auto result = test::await(
        rig.targets(SimulationConfigType::profile, 0, rig.grid, {{1, rig.grid[1]->camera(), std::nullopt}}));

    ASSERT_TRUE(result.success) << rig.texts().join("; ").toStdString();
    EXPECT_FALSE(rig.texts().contains("stopped 0"));
    // Unlike the local restart, where the slot is updated as ready, the network slot is updated
    // while it still counts as streaming.
    EXPECT_TRUE(rig.texts().contains("updated 1 streaming"));
    EXPECT_TRUE(rig.log.contains("bralix.stop(127.0.0.2)")) << rig.log.join("; ").toStdString();
    // The line above has already shown that the update exists, so a missing start, at -1, would
    // fail this comparison.
    EXPECT_LT(rig.texts().indexOf("updated 1 streaming"), rig.texts().indexOf("started 1"));
}

TEST(SimulationTargetsTest, FailedLocalRestartBatchStreamsTheStoppedSlotsAgain) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    ASSERT_TRUE(rig.configureSlot(1, rig.camera(2), 2).success);
    streamConfigured(rig);
    rig.texts().clear();
    // Created after the setup and before the batch, so that it is listening when the recovery is
    // logged.
    test::LogCapture logs;

    // Profile 2 is incomplete: the change fails after both local streams were stopped.
    const auto result =
        test::await(rig.targets(SimulationConfigType::profile, 2, rig.grid, {{0, rig.camera(1), 1}}));

    EXPECT_FALSE(result.success);
    // The failure of a slot's own configuration is reported through the "failed 0" event, and the
    // result's error stays empty. An out-of-range target, by contrast, puts its message in the
    // result.
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(
        rig.texts().contains("failed 0 update_simulation_slot_config: Bad state: Selected profile is "
                             "incomplete and cannot be used for simulation."));
    const int stopped = std::max(rig.texts().indexOf("stopped 0"), rig.texts().indexOf("stopped 1"));
    // Slot 1 was never a target, but the batch stopped it, so recovery has to bring it back
    // together with slot 0.
    EXPECT_GT(rig.texts().lastIndexOf("started 0"), stopped) << rig.texts().join("; ").toStdString();
    EXPECT_GT(rig.texts().lastIndexOf("started 1"), stopped);
    // The log names the slots by their index, from 0, written out as the log file shows them.
    const auto recovering =
        logs.find(QStringLiteral("Recovering local simulation streams after restart configuration failed"));
    // The entry is dereferenced below, so the test must end here if it wasn't logged.
    ASSERT_TRUE(recovering.has_value());
    EXPECT_EQ(test::dataKeys(recovering->data), QStringList{QStringLiteral("slotIndexes")});
    EXPECT_EQ(textForm(test::dataValue(recovering->data, QStringLiteral("slotIndexes"))), "[0, 1]");
}

// Returns success with each target's camera put into its slot, and records the batches.
class RecordingConfigurator final : public SimulationTargetsConfigurator {
public:
    // One entry per call, in call order, so the tests can tell the first batch from the second.
    QList<QList<SimulationSlotConfigurationTarget>> batches;
    // The list comes in by value: the slots are changed in this copy, and the caller sees them
    // only through the result. The profile index is ignored, so the stored configs carry the type
    // alone.
    QCoro::Task<ConfigureSimulationTargetsResult> operator()(
        SimulationConfigType type, std::optional<int>, SimulationSlotList slotList,
        QList<SimulationSlotConfigurationTarget> targets) override {
        batches.append(targets);
        for (const auto& t : targets) {
            slotList[t.slotIndex] = std::make_shared<const ReadySimulationSlot>(
                t.slotIndex, t.camera, SimulationSlotConfig{type, std::nullopt, std::nullopt});
        }
        co_return ConfigureSimulationTargetsResult{true, slotList, std::nullopt};
    }
};

// The position in names becomes the local device index, and the device path uses twice that
// number: the third name gets index 2 and /dev/video4.
QList<SimulationLocalCameraAssignmentOption> options(const QStringList& names) {
    QList<SimulationLocalCameraAssignmentOption> out;
    for (int i = 0; i < names.size(); ++i) {
        out.append({test::localOption(names[i], QStringLiteral("/dev/video%1").arg(2 * i)), names[i], i});
    }
    return out;
}

// Writes each target as "slot:name" with the name untouched, so spaces around it show up in the
// comparison.
QStringList plannedNames(const QList<SimulationSlotConfigurationTarget>& targets) {
    QStringList out;
    for (const auto& t : targets)
        out << QStringLiteral("%1:%2").arg(t.slotIndex).arg(simulationCameraName(*t.camera));
    return out;
}

TEST(SimulationMatchingTest, AddingFillsEmptyVisibleSlotsWithCamerasOfTheSameProduct) {
    RecordingConfigurator configurator;
    PlanMatchingLocalCameraSlotAssignmentsUseCase planner;
    AddMatchingLocalCamerasToEmptySlotsUseCase add(configurator, planner);
    // Option 0 is the selected camera. Options 1, 2, 5 and 6 share its product, option 2 despite
    // its outer spaces. Option 3 differs in the marker and option 4 in the model.
    const auto opts =
        options({"HZA-AR0144-C-52716", "HZA-AR0144-C-8047D", " HZA-AR0144-C-1C3A2 ", "HZA-AR0144-M-52716",
                 "HZB-AR0822-C-31F08", "HZA-AR0144-C-6F0B9", "HZA-AR0144-C-A2E41"});
    SimulationSlotList slotList_ = test::emptySlots();
    // Slot 1 already holds a matching camera; slotList_ 4.. are hidden (the four-slot layout).
    slotList_[1] = std::make_shared<const ReadySimulationSlot>(1, opts[5].camera, SimulationSlotConfig{});
    // Only slots 0 to 3 may be filled, while the full list is passed along as well.
    const SimulationSlotList visible = slotList_.mid(0, 4);

    const auto result = test::await(add(opts, SimulationConfigType::defaultConfig, std::nullopt,
                                        {0, opts[0].camera, 0}, slotList_, visible));

    ASSERT_TRUE(result.success);
    ASSERT_EQ(configurator.batches.size(), 2);
    // Slot 0 goes to the selected camera and slot 1 is taken, which leaves 2 and 3 for options 1
    // and 2. Option 5 is skipped because slot 1 already holds it, and option 6 finds no visible
    // slot left. Spaces are ignored when matching, but the camera keeps its name as it is.
    EXPECT_EQ(plannedNames(configurator.batches[1]),
              (QStringList{"2:HZA-AR0144-C-8047D", "3: HZA-AR0144-C-1C3A2 "}));
    // The index is the camera's place in the options, not its slot: option 1 lands in slot 2.
    EXPECT_EQ(configurator.batches[1][0].localDeviceIndex, 1);
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(result.slotList[i]->isEmpty()) << i;
}

TEST(SimulationMatchingTest, ProductIsTheNameUpToItsLastMarker) {
    PlanMatchingLocalCameraSlotAssignmentsUseCase planner;
    struct Case {
        QString selected;
        QString other;
        bool matches;
    };
    // The marker belongs to the product, so -C- and -M- cameras with the same prefix differ. A
    // name without a marker counts whole, apart from outer spaces. "X-C-M-1" against "X-C-2" shows
    // why the last marker matters: cutting at the first would give "X-C" for both and match them
    // wrongly.
    for (const Case& c : {Case{"HZA-AR0144-C-52716", "HZA-AR0144-C-8047D", true},
                          Case{"HZA-AR0144-C-52716", "HZA-AR0144-M-52716", false},
                          Case{"PLAINCAM", " PLAINCAM ", true}, Case{"PLAINCAM", "PLAINCAM-2", false},
                          Case{"X-C-M-1", "X-C-M-2", true}, Case{"X-C-M-1", "X-C-2", false}}) {
        const auto opts = options({c.selected, c.other});
        const SimulationSlotList slotList_ = test::emptySlots();
        SimulationSlotList withSelected = slotList_;
        // The selected camera already sits in slot 0, so the planner must not assign it again and
        // the other camera is the only candidate.
        withSelected[0] =
            std::make_shared<const ReadySimulationSlot>(0, opts[0].camera, SimulationSlotConfig{});
        const auto plan = planner(withSelected, opts, *opts[0].camera, withSelected);
        // Several slots are empty, yet a match gives one target, because a camera is planned for
        // one slot only.
        EXPECT_EQ(plan.size(), c.matches ? 1 : 0)
            << c.selected.toStdString() << " / " << c.other.toStdString();
    }
}

TEST(SimulationMatchingTest, UpdatingConfiguresTheSlotsOfTheSameProductOnly) {
    RecordingConfigurator configurator;
    PlanMatchingLocalCameraSlotConfigUpdatesUseCase planner;
    UpdateMatchingLocalCameraConfigurationsUseCase update(configurator, planner);
    const auto opts = options({"HZA-AR0144-C-52716", "HZA-AR0144-C-8047D", "HZA-AR0144-M-52716"});
    SimulationSlotList slotList_ = test::emptySlots();
    for (int i = 0; i < 3; ++i) {
        slotList_[i] = std::make_shared<const ReadySimulationSlot>(i, opts[i].camera, SimulationSlotConfig{});
    }
    // A network camera in the grid must stay out of the batch when a local camera is selected.
    slotList_[3] =
        std::make_shared<const ReadySimulationSlot>(3, test::simBralixCamera(), SimulationSlotConfig{});

    test::await(update(SimulationConfigType::ospProfile, std::nullopt, {0, opts[0].camera, 0}, slotList_));
    ASSERT_EQ(configurator.batches.size(), 1);
    // The selected slot and its matches go out in a single batch here, whereas adding cameras
    // takes two.
    EXPECT_EQ(plannedNames(configurator.batches[0]),
              (QStringList{"0:HZA-AR0144-C-52716", "1:HZA-AR0144-C-8047D"}));
    // The update works from the slots and gets no options list, so the matching slot's target
    // carries no device index.
    EXPECT_EQ(configurator.batches[0][1].localDeviceIndex, std::nullopt);

    // A network camera as the selected one configures only its own slot.
    test::await(update(SimulationConfigType::ospProfile, std::nullopt,
                       {3, slotList_[3]->camera(), std::nullopt}, slotList_));
    // The configurator keeps recording across calls, so the second update is found at index 1.
    EXPECT_EQ(configurator.batches[1].size(), 1);
}

}  // namespace
}  // namespace zv
