// A layout change on the grid's notifier over the real slot assignment, stream start, stop and
// stream-all, with recording fakes under them: what streams, under which slot index, after the
// configured slots move to the front, and that nothing stays under an index a camera left.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "simulation_assign_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// A camera in the grid: local camera `number` (CAM-<number> at /dev/video<2 number>, discovery index
// `number`) or the network camera at 127.0.0.<number>; `from` its slot before the change, `to` after.
struct Placed {
    bool bralix;
    int number;
    int from;
    int to;

    QString id() const {
        return bralix ? QStringLiteral("127.0.0.%1").arg(number)
                      : QStringLiteral("/dev/video%1").arg(2 * number);
    }
};

// The grid's notifier with every operation bound to the use cases of the assignment rig.
class LayoutGrid {
public:
    LayoutGrid() {
        rig.bralix->formats = test::simBralixFormats();
        rig.bralix->codecs = {BralixCodec{QStringLiteral("h264"), {}, true}};
        rig.bralix->streamPerAddress = true;
        notifier = std::make_unique<SimulationGridNotifier>(
            SimulationGridNotifier::Collaborators{rig.bus, rig.store, rig.preferences,
                                                  SimulationSlotSnapshotService::instance(),
                                                  SimulationSlotRestartPolicy::instance()},
            operations());
    }

    // Puts the cameras into their `from` slots and streams them all, as the dialog and Stream All do.
    void fillAndStream(const std::vector<Placed>& placed) {
        for (const Placed& p : placed) {
            const SimulationCamera camera = p.bralix ? SimulationCamera(test::simBralixCamera(p.id()))
                                                     : SimulationCamera(rig.camera(p.number));
            const std::optional<int> deviceIndex = p.bralix ? std::nullopt : std::optional<int>(p.number);
            test::await(notifier->configureSlot(camera, SimulationConfigType::defaultConfig, deviceIndex,
                                                std::nullopt, p.from));
        }
        test::await(notifier->streamAll());
        test::settle();
    }

    std::vector<int> streamingSlots() const {
        std::vector<int> out;
        for (const auto& slot : notifier->state().slotList()) {
            if (slot->isStreaming()) out.push_back(slot->slotIndex());
        }
        return out;
    }
    std::vector<int> sessionSlots() const {
        QList<int> indices = rig.store.slotIndices();
        std::sort(indices.begin(), indices.end());
        return {indices.begin(), indices.end()};
    }
    QSet<QString> localStreams() const { return rig.orchestrator.streaming; }

    test::SimulationAssignRig rig;
    std::unique_ptr<SimulationGridNotifier> notifier;

private:
    SimulationGridOperations operations() {
        SimulationGridOperations ops;
        ops.streamAll = [this](SimulationSlotList slotList, std::set<int> restart) {
            return rig.streamAll(std::move(slotList), std::move(restart));
        };
        ops.stopAll = [this](SimulationSlotList slotList) { return rig.stopAll(std::move(slotList)); };
        ops.clearSlot = [this](int slotIndex, bool disconnected) {
            return rig.clear(slotIndex, disconnected);
        };
        ops.configureSlot = [this](SimulationCamera camera, SimulationConfigType type,
                                   std::optional<int> deviceIndex, std::optional<int> profileIndex,
                                   int slotIndex, SimulationSlotList slotList) {
            return rig.configure(std::move(camera), type, deviceIndex, profileIndex, slotIndex,
                                 std::move(slotList));
        };
        ops.forgetSlotRuntime = [this](int slotIndex) {
            rig.callbacks.clearSoftwareFrame(slotIndex);
            rig.callbacks.clearFps(slotIndex);
        };
        return ops;
    }
};

// After the change each camera sits in its new slot with its session and open camera and streams
// there: a local one with its worker, SDK stream and texture reference under the new index, a network
// one with its stream on the camera. Nothing is left under an index a camera left.
void expectStreamingUnderTheNewIndices(LayoutGrid& g, const std::vector<Placed>& placed) {
    const SimulationState& state = g.notifier->state();
    std::vector<int> expectedSlots;
    QSet<QString> expectedLocalStreams;
    QSet<QString> expectedNetworkStreams;
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.id().toStdString());
        const auto& slot = state.slotList().at(p.to);
        ASSERT_TRUE(slot->camera());
        EXPECT_EQ(simulationCameraId(*slot->camera()), p.id());
        EXPECT_TRUE(slot->isStreaming());
        const auto session = g.rig.store.get(p.to);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->slotIndex(), p.to);
        EXPECT_EQ(simulationCameraId(*session->cameraIdentity()), p.id());
        expectedSlots.push_back(p.to);
        if (p.bralix) {
            expectedNetworkStreams.insert(p.id());
            const auto record = std::dynamic_pointer_cast<const BralixEntity>(slot->camera());
            ASSERT_NE(record, nullptr);
            EXPECT_TRUE(record->isStreaming());
        } else {
            expectedLocalStreams.insert(QString::number(p.to));
            EXPECT_EQ(g.rig.holds.count(p.to), 1);
            EXPECT_EQ(g.rig.textures.references.value(p.id()), 1);
            EXPECT_TRUE(g.rig.store.getHandle(p.to).has_value());
        }
    }
    std::sort(expectedSlots.begin(), expectedSlots.end());
    EXPECT_EQ(g.streamingSlots(), expectedSlots);
    EXPECT_EQ(g.sessionSlots(), expectedSlots);
    EXPECT_EQ(g.localStreams(), expectedLocalStreams);
    EXPECT_EQ(g.rig.bralix->runningIps, expectedNetworkStreams);
    for (const Placed& p : placed) {
        if (std::none_of(placed.begin(), placed.end(), [&](const Placed& q) { return q.to == p.from; })) {
            EXPECT_EQ(g.rig.holds.count(p.from), 0) << p.from;
        }
    }
    EXPECT_EQ(g.rig.textures.strayReleases, 0);
    EXPECT_EQ(static_cast<int>(g.rig.localCameras.open.size()),
              static_cast<int>(
                  std::count_if(placed.begin(), placed.end(), [](const Placed& p) { return !p.bralix; })));
}

// The window's close gives back every camera and stream the grid holds.
void expectNothingLeftAfterTheClose(LayoutGrid& g) {
    test::await(g.notifier->shutDown());
    test::settle();
    EXPECT_TRUE(g.rig.localCameras.open.isEmpty());
    EXPECT_TRUE(g.localStreams().isEmpty());
    EXPECT_TRUE(g.rig.bralix->runningIps.isEmpty());
    for (auto it = g.rig.textures.references.cbegin(); it != g.rig.textures.references.cend(); ++it)
        EXPECT_EQ(it.value(), 0) << it.key().toStdString();
    EXPECT_TRUE(g.sessionSlots().empty());
}

TEST(SimulationLayoutChangeTest, EveryStreamingSlotStreamsUnderItsNewIndexAndNothingStaysUnderItsOldOne) {
    struct Case {
        const char* name;
        SimulationLayoutType layout;
        std::vector<Placed> placed;
    };
    const std::vector<Case> cases{
        {"a local camera that stays in slot 1, both network cameras from slots 7 and 8 to 2 and 3",
         SimulationLayoutType::simulation4,
         {{false, 0, 0, 0}, {true, 2, 6, 1}, {true, 3, 7, 2}}},
        {"local and network cameras moving between each other",
         SimulationLayoutType::simulation4,
         {{false, 0, 1, 0}, {true, 2, 2, 1}, {false, 1, 4, 2}, {false, 3, 5, 3}, {true, 3, 6, 4}}},
        {"six cameras into two by two: the last two are hidden, one moved there, one left there",
         SimulationLayoutType::simulation4,
         {{false, 0, 0, 0},
          {false, 1, 1, 1},
          {false, 2, 2, 2},
          {true, 2, 3, 3},
          {false, 3, 4, 4},
          {true, 3, 7, 5}}},
        {"one by two: a network camera moves into sight, a local one out of it",
         SimulationLayoutType::simulation,
         {{true, 2, 3, 0}, {false, 1, 5, 1}, {false, 2, 6, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutGrid g;
        g.fillAndStream(c.placed);
        ASSERT_EQ(g.streamingSlots().size(), c.placed.size())
            << g.notifier->state().error().value_or("").toStdString();

        test::LogCapture logs;
        test::await(g.notifier->setLayout(c.layout));
        test::settle();
        // The moved local slots, under their new indices, as the log file shows them.
        QStringList moved;
        for (const Placed& p : c.placed) {
            if (!p.bralix && p.from != p.to) moved << QString::number(p.to);
        }
        const auto restarting =
            logs.withMessage(QStringLiteral("Restarting the simulation slots the layout change moved"));
        if (moved.isEmpty()) {
            EXPECT_TRUE(restarting.empty());
        } else {
            ASSERT_EQ(restarting.size(), 1u);
            EXPECT_EQ(textForm(restarting[0].value(QStringLiteral("slotIndexes")).value_or(QVariant())),
                      "[" + moved.join(", ") + "]");
        }

        EXPECT_EQ(g.notifier->state().layout(), c.layout);
        EXPECT_FALSE(g.notifier->state().isBusy());
        EXPECT_FALSE(g.notifier->state().error().has_value()) << g.notifier->state().error()->toStdString();
        EXPECT_TRUE(g.notifier->state().slotFailures().isEmpty());
        expectStreamingUnderTheNewIndices(g, c.placed);
        // A network camera's stream is not keyed by slot: it ran on through the change.
        EXPECT_TRUE(g.rig.log.filter(QStringLiteral("bralix.stop")).isEmpty());
        expectNothingLeftAfterTheClose(g);
    }
}

// A moved local slot whose start fails shows why in the slot and the bar, as any failed start does,
// and gives back what the start took; the moved network camera streams on.
TEST(SimulationLayoutChangeTest, AMovedSlotWhoseRestartFailsSaysWhyInItsSlot) {
    struct Case {
        const char* name;
        const char* call;
        std::exception_ptr error;
        SimulationSlotFailure failure;
    };
    const std::vector<Case> cases{
        {"the SDK refuses to stream",
         "startStreaming",
         std::make_exception_ptr(PlainException(QStringLiteral("Failed to start streaming (code: -5)"))),
         {QStringLiteral("could not start streaming"),
          QStringLiteral("Failed to start streaming (code: -5)")}},
        {"the stream worker does not start",
         "orchestrator.start",
         std::make_exception_ptr(StateError(QStringLiteral("Stream worker did not start"))),
         {QStringLiteral("could not start streaming"), QStringLiteral("Stream worker did not start.")}},
        {"the camera refuses the stream format",
         "setFormat",
         std::make_exception_ptr(PlainException(QStringLiteral("Failed to set format (code: -7)"))),
         {QStringLiteral("could not set the stream format"),
          QStringLiteral("Failed to set format (code: -7)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutGrid g;
        g.fillAndStream({{false, 0, 0, 0}, {false, 1, 5, 1}, {true, 2, 7, 2}});
        ASSERT_EQ(g.streamingSlots(), (std::vector<int>{0, 5, 7}));
        g.rig.script.fail(QString::fromLatin1(c.call), c.error);

        test::await(g.notifier->setLayout(SimulationLayoutType::simulation4));
        test::settle();

        const SimulationState& state = g.notifier->state();
        EXPECT_EQ(g.streamingSlots(), (std::vector<int>{0, 2}));
        EXPECT_FALSE(state.isBusy());
        ASSERT_EQ(state.slotFailures().keys(), QList<int>{1});
        EXPECT_EQ(state.slotFailures().value(1), c.failure);
        EXPECT_EQ(state.error(),
                  QStringLiteral("Slot 2 (CAM-1) ") + c.failure.what + QStringLiteral(": ") + c.failure.why);
        // The failed start took nothing with it; the slot keeps its camera for the next Stream All.
        EXPECT_EQ(simulationCameraId(*state.slotList().at(1)->camera()), QStringLiteral("/dev/video2"));
        EXPECT_NE(g.rig.store.get(1), nullptr);
        EXPECT_EQ(g.rig.holds.count(1), 0);
        EXPECT_EQ(g.rig.textures.references.value(QStringLiteral("/dev/video2")), 0);
        EXPECT_EQ(g.localStreams(), QSet<QString>{QStringLiteral("0")});
        EXPECT_EQ(g.rig.bralix->runningIps, QSet<QString>{QStringLiteral("127.0.0.2")});
        EXPECT_EQ(g.rig.textures.strayReleases, 0);
        expectNothingLeftAfterTheClose(g);
    }
}

// Pressed again while a moved local camera is still starting: slot 1 cleared and 1 x 2 chosen wait
// for that start, then move both cameras once more. Each streams once, under its latest index;
// nothing is left under the ones they left.
TEST(SimulationLayoutChangeTest, ALayoutPressedAgainWhileRestartsRunLeavesEachCameraStreamingOnce) {
    LayoutGrid g;
    g.fillAndStream({{false, 0, 0, 0}, {false, 1, 6, 1}, {true, 2, 7, 2}});
    const auto workerStarts = [&] {
        return g.rig.log.filter(QStringLiteral("orchestrator.start")).size() - 2;
    };
    g.rig.script.hold(QStringLiteral("orchestrator.start"));

    auto toTwoByTwo = g.notifier->setLayout(SimulationLayoutType::simulation4);
    ASSERT_TRUE(
        test::waitUntil([&] { return g.rig.script.waiting(QStringLiteral("orchestrator.start")) == 1; }));
    EXPECT_TRUE(g.notifier->state().isBusy());
    auto clearing = g.notifier->clearSlot(0);
    auto toOneByTwo = g.notifier->setLayout(SimulationLayoutType::simulation);
    test::settle();
    EXPECT_EQ(workerStarts(), 1) << "the next presses wait";
    EXPECT_FALSE(g.notifier->state().slotList().at(0)->isEmpty());
    g.rig.script.release(QStringLiteral("orchestrator.start"));
    test::await(std::move(toTwoByTwo));
    test::await(std::move(clearing));
    test::await(std::move(toOneByTwo));
    test::settle();

    EXPECT_EQ(g.notifier->state().layout(), SimulationLayoutType::simulation);
    expectStreamingUnderTheNewIndices(g, {{false, 1, 1, 0}, {true, 2, 2, 1}});
    EXPECT_EQ(workerStarts(), 2);
    EXPECT_EQ(g.rig.log.filter(QStringLiteral("bralix.start")).size(), 1) << "the network camera streamed on";
    EXPECT_EQ(g.rig.textures.references.value(QStringLiteral("/dev/video0")), 0);
    EXPECT_TRUE(g.notifier->state().slotFailures().isEmpty());
    EXPECT_FALSE(g.notifier->state().isBusy());
    expectNothingLeftAfterTheClose(g);
}

// The window closes while a moved local slot's stream stops under its old index: it is not started
// again, and the close gives back every camera.
TEST(SimulationLayoutChangeTest, TheWindowClosingDuringALayoutChangeStartsNoMovedSlot) {
    test::LogCapture logs;
    LayoutGrid g;
    g.fillAndStream({{false, 0, 0, 0}, {true, 2, 6, 1}, {false, 1, 7, 2}});
    g.rig.script.hold(QStringLiteral("orchestrator.stop"));
    const auto starts = [&] { return g.rig.log.filter(QStringLiteral("start")).size(); };
    const auto startsBefore = starts();

    auto change = g.notifier->setLayout(SimulationLayoutType::simulation4);
    ASSERT_TRUE(
        test::waitUntil([&] { return g.rig.script.waiting(QStringLiteral("orchestrator.stop")) == 1; }));
    auto closing = g.notifier->shutDown();
    g.rig.script.release(QStringLiteral("orchestrator.stop"));
    test::await(std::move(change));
    test::await(std::move(closing));
    test::settle();

    EXPECT_EQ(starts(), startsBefore);
    const auto notRestarting =
        logs.withMessage(QStringLiteral("Not restarting the moved simulation slots: the window is closing"));
    ASSERT_EQ(notRestarting.size(), 1u);
    EXPECT_EQ(textForm(notRestarting[0].value(QStringLiteral("slotIndexes")).value_or(QVariant())), "[2]");
    for (const auto& slot : g.notifier->state().slotList()) EXPECT_TRUE(slot->isEmpty()) << slot->slotIndex();
    EXPECT_TRUE(g.rig.localCameras.open.isEmpty());
    EXPECT_TRUE(g.localStreams().isEmpty());
    EXPECT_TRUE(g.rig.bralix->runningIps.isEmpty());
    EXPECT_EQ(g.rig.textures.references.value(QStringLiteral("/dev/video0")), 0);
    EXPECT_EQ(g.rig.textures.references.value(QStringLiteral("/dev/video2")), 0);
    EXPECT_TRUE(g.sessionSlots().empty());
}

}  // namespace
}  // namespace zv
