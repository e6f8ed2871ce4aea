/*
 * Runs the grid notifier and its activity-log bridge without a camera. Fake operations record what
 * the notifier asks for and publish the slot events that follow; the notifier turns those events
 * into its state, and the tests read that state back. Slot events travel over one event bus, so a
 * test publishes or calls an operation, lets the event loop settle and only then looks at the
 * slots, messages, failures and sessions. Late pictures are measured on a clock moved by hand. The
 * last part feeds the same kinds of event to the log bridge and compares the entries it writes.
 */
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/async/clock.h"
#include "core/events/event_bus.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/local_camera/domain/events/local_camera_format_events.h"
#include "features/simulation/grid/domain/entities/simulation_slot_session.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/services/simulation_slot_restart_policy.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_user_event_log_bridge.h"
#include "features/simulation/grid/presentation/utils/simulation_slot_failure_text.h"
#include "simulation_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::await;
using test::settle;
using test::simBralixCamera;
using test::simBralixFormats;
using test::simCameraSession;
using test::simProfileConfig;
using test::simUsbCamera;

// Slot indices count from 0, while the texts shown to the user count from 1: the slot built here
// with index 2 is "Slot 3" in messages, failures and log entries.
std::shared_ptr<const SimulationSlotEntity> readySlot(
    int index, SimulationCamera camera, SimulationSlotConfig config = SimulationSlotConfig::defaultConfig()) {
    return std::make_shared<ReadySimulationSlot>(index, std::move(camera), std::move(config));
}

std::shared_ptr<const SimulationSlotEntity> streamingSlot(
    int index, SimulationCamera camera, SimulationSlotConfig config = SimulationSlotConfig::defaultConfig()) {
    return std::make_shared<StreamingSimulationSlot>(index, std::move(camera), std::move(config));
}

// A gate a fake operation waits at until the test opens it.
class Gate {
public:
    // Tells whether the gate has been opened. A gate has no way to close again, so an operation
    // that reaches it after open() runs straight through.
    bool isOpen() const { return open_; }
    // The flag is set before the signal goes out, so both kinds of caller get past: those already
    // waiting are woken by the signal, those that come later see the flag.
    void open() {
        open_ = true;
        emit signal_.done();
    }
    // The flag has to be looked at first: a signal emitted before the wait began is not kept, so
    // waiting for it after open() would never end.
    QCoro::Task<> wait() {
        if (open_) co_return;
        auto opened = qCoro(&signal_, &detail::CompletionSignal::done);
        co_await std::move(opened);
    }

private:
    bool open_ = false;
    detail::CompletionSignal signal_;
};

// Stand-ins for the grid's use cases that publish the events the real ones would.
struct FakeGrid {
    // Keeps a reference to the bus, which therefore has to outlive the fake; in the fixture the
    // bus is declared first.
    explicit FakeGrid(EventBus& bus) : bus(bus) {}

    EventBus& bus;
    // The slot lists as they were handed in, one entry a call, so a test can check which slots
    // were to start and under which index.
    std::vector<SimulationSlotList> streamAllCalls;
    // The slot indices to start again although they stream. Filled together with streamAllCalls,
    // so equal positions belong to the same call.
    std::vector<std::set<int>> restartCalls;
    // A restart's stop fails (its camera does not answer), so no stopped event comes before the start.
    bool restartStopFails = false;
    std::vector<SimulationSlotList> stopAllCalls;
    // Slot index, and whether the clearing was asked for because the device is gone. Recorded
    // before the gate, so a clearing still held there already counts.
    std::vector<std::pair<int, bool>> clearCalls;
    // Slot indices the notifier told the runtime to forget, in the order of the calls.
    std::vector<int> forgotten;
    int configureCalls = 0;
    int localRestartCalls = 0;
    // When unset, configuring succeeds and hands back the list it was given; when set, this answer
    // is returned instead, for example a refusal with a text.
    std::optional<ConfigureSimulationSlotResult> configureResult;
    // Streams and clearings wait here when set.
    Gate* streamGate = nullptr;
    Gate* clearGate = nullptr;
    // Observed during an operation.
    std::vector<bool> busyWhileRunning;
    // Asked at the start of streaming, stopping and clearing. Its answer shows whether the
    // notifier had marked itself busy before it called the operation.
    std::function<bool()> isBusy;

    // The list and the set are taken by value, so they live in the coroutine's frame and stay
    // valid while it waits at the gate. The fake itself is a plain pointer and must outlive the
    // task.
    static QCoro::Task<> streamAll(FakeGrid* g, SimulationSlotList slotList, std::set<int> restart) {
        g->streamAllCalls.push_back(slotList);
        g->restartCalls.push_back(restart);
        if (g->isBusy) g->busyWhileRunning.push_back(g->isBusy());
        // The call is recorded by now but no event has gone out, so a test that holds the gate can
        // act in the middle of a Stream All.
        if (g->streamGate != nullptr) {
            auto waiting = g->streamGate->wait();
            co_await std::move(waiting);
        }
        for (const auto& slot : slotList) {
            // A ready slot starts whatever the restart set holds. A streaming slot is touched only
            // if its index is in the set, and an empty slot publishes nothing. With slot 0
            // streaming, slot 3 ready and restart {0}, slot 0 is stopped and started and slot 3
            // started.
            if (const auto* ready = dynamic_cast<const ReadySimulationSlot*>(slot.get())) {
                g->bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(ready->toStreaming()));
            } else if (const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(slot.get());
                       streaming != nullptr && restart.count(slot->slotIndex()) != 0) {
                // As the real one: stopped (its stop may fail), then started again.
                if (!g->restartStopFails) {
                    g->bus.publish(
                        std::make_shared<SimulationSlotStreamingStoppedEvent>(streaming->toReady()));
                }
                g->bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(*streaming));
            }
        }
    }
    // Only streaming slots publish a stop; ready and empty ones in the list are passed over. There
    // is no gate here, so the stop events are out before the call returns to its caller.
    static QCoro::Task<> stopAll(FakeGrid* g, SimulationSlotList slotList) {
        g->stopAllCalls.push_back(slotList);
        if (g->isBusy) g->busyWhileRunning.push_back(g->isBusy());
        for (const auto& slot : slotList) {
            if (const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(slot.get())) {
                g->bus.publish(std::make_shared<SimulationSlotStreamingStoppedEvent>(streaming->toReady()));
            }
        }
        // Nothing is awaited in this function, so this statement is what makes it a coroutine that
        // yields a task.
        co_return;
    }
    static QCoro::Task<> clear(FakeGrid* g, int slotIndex, bool deviceDisconnected) {
        g->clearCalls.emplace_back(slotIndex, deviceDisconnected);
        if (g->isBusy) g->busyWhileRunning.push_back(g->isBusy());
        // Held here, the clearing has been asked for but its cleared event has not come, so the
        // slot still shows its camera.
        if (g->clearGate != nullptr) {
            auto waiting = g->clearGate->wait();
            co_await std::move(waiting);
        }
        g->bus.publish(std::make_shared<SimulationSlotClearedEvent>(slotIndex));
    }
    // Publishes no event even on success, so a test that configures through it sees just what the
    // notifier does with the returned result.
    static QCoro::Task<ConfigureSimulationSlotResult> configure(FakeGrid* g, SimulationSlotList slotList) {
        ++g->configureCalls;
        if (g->configureResult) co_return *g->configureResult;
        co_return ConfigureSimulationSlotResult{true, slotList, nullptr, std::nullopt};
    }
    static QCoro::Task<ConfigureSimulationTargetsWithLocalRestartResult> localRestart(
        FakeGrid* g, SimulationSlotList slotList) {
        ++g->localRestartCalls;
        co_return ConfigureSimulationTargetsWithLocalRestartResult{true, slotList, std::nullopt};
    }
    // Succeeds with the list unchanged and without an event, which is the case of a matching that
    // finds nothing to change.
    static QCoro::Task<ConfigureSimulationTargetsResult> targets(SimulationSlotList slotList) {
        co_return ConfigureSimulationTargetsResult{true, slotList, std::nullopt};
    }
    // The cast gives null for a slot that is not a configured one, such as an empty slot.
    static QCoro::Task<std::shared_ptr<const ConfiguredSimulationSlot>> updateConfig(
        std::shared_ptr<const SimulationSlotEntity> slot) {
        co_return std::dynamic_pointer_cast<const ConfiguredSimulationSlot>(slot);
    }

    // The lambdas are not coroutines themselves: they pass the pointer and the arguments on to the
    // static functions, so no task depends on a lambda's captures staying alive. Those that
    // capture the fake need it to outlive the notifier that holds them.
    SimulationGridOperations operations() {
        SimulationGridOperations ops;
        ops.streamAll = [this](SimulationSlotList l, std::set<int> restart) {
            return streamAll(this, std::move(l), std::move(restart));
        };
        ops.stopAll = [this](SimulationSlotList l) { return stopAll(this, std::move(l)); };
        ops.clearSlot = [this](int i, bool d) { return clear(this, i, d); };
        ops.configureSlot = [this](SimulationCamera, SimulationConfigType, std::optional<int>,
                                   std::optional<int>, int,
                                   SimulationSlotList l) { return configure(this, std::move(l)); };
        ops.configureWithLocalRestart = [this](SimulationConfigType, std::optional<int>, SimulationSlotList l,
                                               QList<SimulationSlotConfigurationTarget>) {
            return localRestart(this, std::move(l));
        };
        ops.addMatchingLocalCameras = [](QList<SimulationLocalCameraAssignmentOption>, SimulationConfigType,
                                         std::optional<int>, SimulationSlotConfigurationTarget,
                                         SimulationSlotList l,
                                         SimulationSlotList) { return targets(std::move(l)); };
        ops.updateMatchingLocalCameras = [](SimulationConfigType, std::optional<int>,
                                            SimulationSlotConfigurationTarget,
                                            SimulationSlotList l) { return targets(std::move(l)); };
        ops.updateSlotConfig = [](SimulationConfigType, std::optional<int>,
                                  std::shared_ptr<const SimulationSlotEntity> slot) {
            return updateConfig(std::move(slot));
        };
        ops.localCameraOptions = [] { return QList<SimulationLocalCameraAssignmentOption>{}; };
        ops.forgetSlotRuntime = [this](int i) { forgotten.push_back(i); };
        return ops;
    }
};

class SimulationNotifierTest : public ::testing::Test {
protected:
    SimulationNotifierTest() {
        // Reads the notifier through the fixture when it is called, not now. It can therefore be
        // set before the notifier exists, and it follows a test that puts another notifier in its
        // place.
        fake.isBusy = [this] { return notifier->state().isBusy(); };
        notifier = std::make_unique<SimulationGridNotifier>(
            SimulationGridNotifier::Collaborators{bus, sessions, preferences,
                                                  SimulationSlotSnapshotService::instance(),
                                                  SimulationSlotRestartPolicy::instance()},
            fake.operations(), SimulationGridNotifier::kDefaultPictureStallMs, &clock);
    }

    // Puts slots into the grid the way the use cases do: through their events.
    void place(const std::shared_ptr<const SimulationSlotEntity>& slot) {
        // An empty slot has no camera or configuration to assign, so it is refused here. The
        // assertion leaves this helper only; the test that called it goes on, marked as failed.
        const auto* configured = dynamic_cast<const ConfiguredSimulationSlot*>(slot.get());
        ASSERT_NE(configured, nullptr);
        bus.publish(std::make_shared<SimulationSlotAssignedEvent>(
            ReadySimulationSlot(slot->slotIndex(), slot->camera(), *slot->config())));
        // A streaming slot passes through ready first, as in real use: the assigned event puts the
        // camera in, the started event makes it stream. The picture watch thus begins at the
        // clock's time of this call.
        if (slot->isStreaming()) {
            bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(
                StreamingSimulationSlot(slot->slotIndex(), slot->camera(), *slot->config())));
        }
        settle();
    }

    // Looks through the whole pool in index order, including slots the current layout does not
    // show.
    std::vector<int> streamingIndices() const {
        std::vector<int> out;
        for (const auto& slot : notifier->state().slotList()) {
            if (slot->isStreaming()) out.push_back(slot->slotIndex());
        }
        return out;
    }

    // Pictures are late only when the test moves this clock.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(14, 3, 12))};
    // Members are destroyed in reverse order, so the notifier, declared last, goes before the bus,
    // stores, clock and fake it was built with. Keep it last when adding members.
    EventBus bus;
    SimulationSlotSessionStoreImpl sessions;
    SimulationSlotConfigPreferenceStore preferences;
    FakeGrid fake{bus};
    std::unique_ptr<SimulationGridNotifier> notifier;
};

// One event and what the grid must show after it. The event is made by a function, so it is built
// when its case runs rather than when the table is.
struct EventCase {
    const char* name;
    std::function<std::shared_ptr<const SimulationEvent>()> event;
    // The slot expected at index 2 afterwards; the message.
    SimulationSlotStatus status;
    const char* message;
};

TEST_F(SimulationNotifierTest, EventsReplaceTheirSlotWithTheMessageAndEndBusy) {
    const auto camera = simUsbCamera(QStringLiteral("/dev/video2"));
    const ReadySimulationSlot ready(2, camera, simProfileConfig(64, 48, 30, QStringLiteral("YUY2")));
    // The cases run in this order on one grid, each starting from the slot the one before left:
    // ready, streaming, streaming with its update, ready again, empty.
    const std::vector<EventCase> cases{
        {"assigned", [&] { return std::make_shared<SimulationSlotAssignedEvent>(ready); },
         SimulationSlotStatus::ready, "Camera assigned to slot 3"},
        {"started",
         [&] { return std::make_shared<SimulationSlotStreamingStartedEvent>(ready.toStreaming()); },
         SimulationSlotStatus::streaming, "Slot 3 streaming started"},
        {"updated",
         [&] {
             return std::make_shared<SimulationSlotUpdatedEvent>(std::make_shared<StreamingSimulationSlot>(
                 2, camera, simProfileConfig(64, 48, 30, QStringLiteral("YUY2"))));
         },
         SimulationSlotStatus::streaming, "Slot 3 updated"},
        {"stopped", [&] { return std::make_shared<SimulationSlotStreamingStoppedEvent>(ready); },
         SimulationSlotStatus::ready, "Slot 3 streaming stopped"},
        {"cleared", [] { return std::make_shared<SimulationSlotClearedEvent>(2); },
         SimulationSlotStatus::empty, "Slot 3 cleared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.publish(c.event());
        settle();
        const SimulationState& state = notifier->state();
        // The pool keeps its full length whatever happens to a slot; clearing puts an empty slot
        // at the index instead of removing the entry.
        ASSERT_EQ(state.slotList().size(), SimulationState::maxSlotCount());
        EXPECT_EQ(state.slotList().at(2)->status(), c.status);
        EXPECT_EQ(state.slotList().at(2)->slotIndex(), 2);
        EXPECT_EQ(state.successMessage(), QString::fromLatin1(c.message));
        EXPECT_FALSE(state.isBusy());
        EXPECT_FALSE(state.error().has_value());
    }
    // A local camera in a configured slot leaves its configuration remembered under its name.
    const auto remembered = notifier->rememberedConfiguration(QStringLiteral("CAM-A-C"));
    // The last case cleared the slot, so this also shows that the remembered configuration
    // outlives the slot it came from.
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(remembered->configType, SimulationConfigType::profile);
}

// A slot started on a camera that did not take all of the slot's profile: the grid warns, naming the
// slot, the profile and each value with what the camera holds, and the log has one warning line. A
// start whose profile was taken whole warns of nothing.
TEST_F(SimulationNotifierTest, AStartedSlotWhoseCameraDidNotTakeItsWholeProfileWarns) {
    test::LogCapture logs;
    const ReadySimulationSlot ready(2, simUsbCamera(QStringLiteral("/dev/video2")),
                                    simProfileConfig(64, 48, 30, QStringLiteral("YUY2")));
    // Each entry holds the value asked, the value the camera holds, and the range as minimum,
    // maximum, step and default. 100000 lies outside 0 to 60, so its text names the range. 7050
    // lies inside 2300 to 7500 but between two steps of 100 (7000 and 7100), so its text names the
    // step.
    const UntakenProfileProperties untaken{
        {IspPropertyId::saturation, 100000, 16, PropertyRange{0, 60, 1, 16}},
        {IspPropertyId::whiteBalanceTemperature, 7050, 5000, PropertyRange{2300, 7500, 100, 5000}}};
    bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(ready.toStreaming(), untaken));
    settle();
    const QString lines = QStringLiteral(
        "Saturation: 100000 asked, 16 held (range 0-60)\nCCT: 7050 asked, 5000 held (step 100)");
    EXPECT_EQ(notifier->state().warning(),
              "Slot 3: profile \"Road\" activated, but the camera did not take every value:\n" + lines);
    EXPECT_EQ(notifier->state().slotList().at(2)->status(), SimulationSlotStatus::streaming);
    const auto warnings = logs.withPrefix(QStringLiteral("Profile \"Road\" activated on "));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    // The log names the camera where the grid's warning names the slot, and joins the values with
    // "; " so that the whole warning stays on one log line.
    EXPECT_EQ(warnings[0].message,
              "Profile \"Road\" activated on CAM-A-C, but the camera did not take every value: " +
                  QString(lines).replace('\n', QStringLiteral("; ")));

    // The same start without untaken values takes the old warning off the grid. The capture still
    // holds the first log line, so a count of 1 below means that no second one was written.
    bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(ready.toStreaming()));
    settle();
    EXPECT_FALSE(notifier->state().warning());
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Profile \"Road\" activated on ")).size(), 1u);
}

TEST_F(SimulationNotifierTest, OutOfRangeEventIsDroppedAndAFailureKeepsEverySlot) {
    place(readySlot(1, simUsbCamera(QStringLiteral("/dev/video1"))));
    const SimulationSlotList before = notifier->state().slotList();
    test::LogCapture logs;

    // The pool has indices 0 to 7, so 8 is the first one past its end. The event must be dropped
    // with a log line and leave the slots as they were.
    bus.publish(std::make_shared<SimulationSlotAssignedEvent>(ReadySimulationSlot(
        8, simUsbCamera(QStringLiteral("/dev/video8")), SimulationSlotConfig::defaultConfig())));
    settle();
    EXPECT_TRUE(sameSimulationSlots(notifier->state().slotList(), before));
    EXPECT_TRUE(logs.find(QStringLiteral("Ignoring simulation event for out-of-range slot 8")).has_value());

    // Holding the clearing keeps the grid busy, so that the failure event, and not the end of the
    // operation, is what turns busy off below.
    Gate held;
    fake.clearGate = &held;
    auto clearing = notifier->clearSlot(1);
    EXPECT_TRUE(notifier->state().isBusy());
    bus.publish(std::make_shared<SimulationOperationFailedEvent>(1, QStringLiteral("clear_simulation_slot"),
                                                                 QStringLiteral("Bad state: handle busy")));
    settle();
    EXPECT_FALSE(notifier->state().isBusy());
    // The raw reason "Bad state: handle busy" loses its prefix and gains a capital and a full
    // stop. Index 1 is told as slot 2, with its camera's name.
    EXPECT_EQ(notifier->state().error(),
              QStringLiteral("Slot 2 (CAM-A-C) could not be cleared: Handle busy."));
    EXPECT_TRUE(sameSimulationSlots(notifier->state().slotList(), before));
    // The held clearing has to be let go before it is awaited, or the await would not end. The
    // checks on the slots come first because the clearing, once released, does publish its cleared
    // event.
    held.open();
    await(std::move(clearing));
}

// Every failed slot says in the slot what failed and why, until it starts, is cleared or takes
// another camera; the bar names the slot and its camera.
TEST_F(SimulationNotifierTest, EachFailedSlotKeepsItsOwnReasonUntilItStartsOrIsCleared) {
    place(readySlot(0, simUsbCamera(QStringLiteral("/dev/video0"), 0, QStringLiteral("HZA-AR0144-C-52716"))));
    place(readySlot(2, simBralixCamera()));
    place(readySlot(5, simUsbCamera(QStringLiteral("/dev/video5"), 5, QStringLiteral("HZA-AR0144-C-8047D"))));
    // Three slots fail at three different steps, so each must keep a text of its own while the bar
    // shows just the latest.
    bus.publish(std::make_shared<SimulationOperationFailedEvent>(
        0, QStringLiteral("start_simulation_slot_stream"),
        QStringLiteral("Bad state: Simulation slot is missing a valid stream format.")));
    bus.publish(std::make_shared<SimulationOperationFailedEvent>(
        2, QStringLiteral("apply_simulation_slot_stream_format"),
        QStringLiteral("Failed to update Bralix stream format (cause: Connection refused)")));
    bus.publish(std::make_shared<SimulationOperationFailedEvent>(
        5, QStringLiteral("simulation_slot_stream_runtime"),
        QStringLiteral("Streaming stopped with camera error code -2.")));
    settle();

    const SimulationSlotFailures& failures = notifier->state().slotFailures();
    ASSERT_EQ(failures.keys(), (QList<int>{0, 2, 5}));
    EXPECT_EQ(failures.value(0),
              (SimulationSlotFailure{QStringLiteral("could not start streaming"),
                                     QStringLiteral("The camera offers no stream format that "
                                                    "the slot could use.")}));
    EXPECT_EQ(failures.value(2).what, QStringLiteral("could not set the stream format"));
    EXPECT_TRUE(failures.value(2).why.startsWith(QStringLiteral("The camera refused the connection")));
    EXPECT_EQ(failures.value(5), (SimulationSlotFailure{QStringLiteral("stopped streaming"),
                                                        QStringLiteral("The camera stopped delivering frames "
                                                                       "(error -2: device occupied).")}));
    // The bar: the last failure, with the slot as the window counts it and the camera.
    EXPECT_EQ(notifier->state().error(),
              QStringLiteral("Slot 6 (HZA-AR0144-C-8047D) stopped streaming: The camera stopped delivering "
                             "frames (error -2: device occupied)."));

    // A stop does not end a failure (a failure may follow it); a start and a clearing do.
    bus.publish(std::make_shared<SimulationSlotStreamingStoppedEvent>(
        ReadySimulationSlot(2, simBralixCamera(), SimulationSlotConfig::defaultConfig())));
    // Slot 0 starts and loses its failure. Slot 2, stopped just before, keeps its own, which
    // leaves 2 and 5.
    bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(StreamingSimulationSlot(
        0, notifier->state().slotList().at(0)->camera(), SimulationSlotConfig::defaultConfig())));
    settle();
    EXPECT_EQ(notifier->state().slotFailures().keys(), (QList<int>{2, 5}));
    bus.publish(std::make_shared<SimulationSlotClearedEvent>(2));
    settle();
    EXPECT_EQ(notifier->state().slotFailures().keys(), QList<int>{5});

    // A layout change moves a failure with its camera.
    await(notifier->setLayout(SimulationLayoutType::simulation4));
    // Slot 2 was cleared, so cameras remain at 0 and 5. Moving them together puts 0 at 0 and 5 at
    // 1, and the failure recorded under 5 has to be found under 1.
    EXPECT_EQ(notifier->state().slotFailures().keys(), QList<int>{1});
    EXPECT_EQ(notifier->state().slotFailures().value(1).what, QStringLiteral("stopped streaming"));
}

// A camera that stops sending while its slot streams: after the limit without a picture the slot
// says so, once, in the slot, the bar and the log; Stream All starts it again, and a start ends the
// failure, also one the grid still shows streaming because its stop failed.
TEST_F(SimulationNotifierTest, AStreamingSlotWithoutPicturesSaysSoOnceAndStreamAllStartsItAgain) {
    test::LogCapture logs;
    const auto local = simUsbCamera(QStringLiteral("/dev/video0"), 0, QStringLiteral("HZA-AR0144-C-52716"));
    place(streamingSlot(0, local));
    place(streamingSlot(2, simBralixCamera()));
    place(readySlot(3, simUsbCamera(QStringLiteral("/dev/video3"))));
    const int limit = SimulationGridNotifier::kDefaultPictureStallMs;
    // Counts over everything captured so far, so the expected sizes below add up: 1 for slot 0, 2
    // with slot 2, 3 after slot 2 stalls a second time.
    auto noPictureWarnings = [&] {
        std::vector<test::LogCapture::Entry> found;
        for (const auto& e : logs.entries()) {
            if (e.level == LogLevel::warning && e.message.contains(QLatin1String("no picture")))
                found.push_back(e);
        }
        return found;
    };

    // The clock started at 14:03:12. Slot 0 gets no picture at all and is measured from its start,
    // while slot 2 is measured from this picture at 14:03:14.
    clock.advance(2000);
    notifier->pictureShown(2);
    notifier->pictureShown(3);  // not streaming: nothing to watch
    // Brings the time since the start to one millisecond below the limit: 2000 + (limit - 2000 -
    // 1) = limit - 1. Nothing may be reported yet; the next millisecond reaches the limit exactly,
    // and that already counts as late.
    clock.advance(limit - 2000 - 1);
    notifier->checkPictures();
    EXPECT_TRUE(notifier->state().slotFailures().isEmpty());

    clock.advance(1);
    notifier->checkPictures();
    ASSERT_EQ(notifier->state().slotFailures().keys(), QList<int>{0});
    EXPECT_EQ(notifier->state().slotFailures().value(0),
              (SimulationSlotFailure{QStringLiteral("stopped receiving pictures"),
                                     QStringLiteral("No picture from HZA-AR0144-C-52716 (/dev/video0) since "
                                                    "14:03:12. Stream All starts it again.")}));
    EXPECT_EQ(notifier->state().error(),
              QStringLiteral("Slot 1 (HZA-AR0144-C-52716) stopped receiving pictures: No picture from "
                             "HZA-AR0144-C-52716 (/dev/video0) since 14:03:12. Stream All starts it again."));
    ASSERT_EQ(noPictureWarnings().size(), 1u);
    const auto warning = noPictureWarnings().front();
    EXPECT_TRUE(warning.message.contains(QLatin1String("slot index 0"))) << warning.message.toStdString();
    EXPECT_TRUE(warning.message.contains(QLatin1String("HZA-AR0144-C-52716")))
        << warning.message.toStdString();
    EXPECT_EQ(warning.value(QStringLiteral("slotIndex")), QVariant(0));

    // One warning a stall; the network slot stalls 2 s later, from its last picture.
    clock.advance(2000);
    // Now limit + 2000 has passed since the start, which is exactly the limit since slot 2's
    // picture. The second check at the same time must not add a warning.
    notifier->checkPictures();
    notifier->checkPictures();
    EXPECT_EQ(notifier->state().slotFailures().keys(), (QList<int>{0, 2}));
    EXPECT_TRUE(notifier->state().slotFailures().value(2).why.startsWith(
        QStringLiteral("No picture from bralix-cam (127.0.0.2) since 14:03:14.")))
        << notifier->state().slotFailures().value(2).why.toStdString();
    EXPECT_EQ(noPictureWarnings().size(), 2u);

    // Pictures again: the stall's text goes, and a later stall is told again.
    notifier->pictureShown(2);
    EXPECT_EQ(notifier->state().slotFailures().keys(), QList<int>{0});
    // Slot 0 has been without pictures for still longer, but its stall was already told. Only slot
    // 2, watched again since its new picture, adds a warning.
    clock.advance(limit);
    notifier->checkPictures();
    EXPECT_EQ(notifier->state().slotFailures().keys(), (QList<int>{0, 2}));
    EXPECT_EQ(noPictureWarnings().size(), 3u);

    // Slot 2's stop fails (its camera is gone): it stays streaming with that failure.
    bus.publish(std::make_shared<SimulationOperationFailedEvent>(
        2, QStringLiteral("stop_simulation_slot_stream"), QStringLiteral("Connection refused")));
    settle();
    // The failed stop replaces the stall's text: a slot holds one failure, the latest.
    EXPECT_EQ(notifier->state().slotFailures().value(2).what, QStringLiteral("could not stop streaming"));

    // Stream All starts the failed streaming slots again, and the ready one.
    SimulationSlotList seen;
    QObject watcher;
    notifier->listen(&watcher, [&](const SimulationState&, const SimulationState& next) {
        // Keeps slot 2 as it was after each change of state, so that a short moment of not
        // streaming can be found afterwards although the final state streams again.
        seen.append(next.slotList().at(2));
    });
    // With this set the fake sends no stopped event, so the notifier itself has to take slot 2 out
    // of streaming before the new start arrives.
    fake.restartStopFails = true;
    await(notifier->streamAll());
    settle();
    ASSERT_FALSE(fake.restartCalls.empty());
    // The set names just the streaming slots with a failure. Slot 3 is ready and starts through
    // the ordinary path, so it is not in it.
    EXPECT_EQ(fake.restartCalls.back(), (std::set<int>{0, 2}));
    EXPECT_EQ(streamingIndices(), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(notifier->state().slotFailures().isEmpty());
    // Slot 2 was never stopped: its old stream's view went before the new one came.
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& slot) { return !slot->isStreaming(); }));
    EXPECT_TRUE(seen.last()->isStreaming());

    // The watch starts afresh with the new streams.
    clock.advance(limit - 1);
    notifier->checkPictures();
    EXPECT_TRUE(notifier->state().slotFailures().isEmpty());
    EXPECT_EQ(noPictureWarnings().size(), 3u);
}

// Only streaming slots the layout shows are watched: a stopped or cleared slot, or one the layout
// hides, is never said to have no picture; a hidden slot shown again is watched from then on.
TEST_F(SimulationNotifierTest, OnlyShownStreamingSlotsAreWatchedForPictures) {
    place(streamingSlot(0, simUsbCamera()));
    place(streamingSlot(1, simBralixCamera()));
    // Slots 0 and 1 leave the watch by being stopped, slot 4 below by being cleared. Ten times the
    // limit then passes without a word about any of them.
    await(notifier->stopAll());
    place(streamingSlot(4, simUsbCamera(QStringLiteral("/dev/video4"))));
    bus.publish(std::make_shared<SimulationSlotClearedEvent>(4));
    settle();
    clock.advance(10 * SimulationGridNotifier::kDefaultPictureStallMs);
    notifier->checkPictures();
    EXPECT_TRUE(notifier->state().slotFailures().isEmpty());
    EXPECT_FALSE(notifier->state().error().has_value());

    place(streamingSlot(0, simUsbCamera()));
    place(streamingSlot(1, simUsbCamera(QStringLiteral("/dev/video1"))));
    place(streamingSlot(2, simUsbCamera(QStringLiteral("/dev/video2"))));
    await(notifier->setLayout(SimulationLayoutType::simulation));  // shows slots 1 and 2
    clock.advance(SimulationGridNotifier::kDefaultPictureStallMs);
    notifier->checkPictures();
    // Index 2 streams too and had no picture for just as long, but this layout shows indices 0 and
    // 1 only.
    EXPECT_EQ(notifier->state().slotFailures().keys(), (QList<int>{0, 1}));
    await(notifier->setLayout(SimulationLayoutType::simulation4));
    // Slot 2 is shown again and its time counts from that moment. In all it has been without a
    // picture for 2 x limit - 1, yet it is not late until one millisecond more has passed.
    clock.advance(SimulationGridNotifier::kDefaultPictureStallMs - 1);
    notifier->checkPictures();
    EXPECT_EQ(notifier->state().slotFailures().keys(), (QList<int>{0, 1}));
    clock.advance(1);
    notifier->checkPictures();
    EXPECT_EQ(notifier->state().slotFailures().keys(), (QList<int>{0, 1, 2}));
}

TEST(SimulationSlotFailureTextTest, FailuresInACameraEngineersWords) {
    // The step's name and the raw reason on one side, the two halves of the sentence shown to the
    // user on the other.
    struct Case {
        const char* operation;
        const char* message;
        const char* what;
        const char* why;
    };
    // The prefixes "Bad state: " and "Exception: " are dropped, and some known reasons are put
    // into other words. An empty reason points to the log. A step without a wording of its own is
    // spelled from its name, with spaces for the underscores. "gone" becomes "Gone.", while the
    // reason ending in "(code: -5)" comes back without a full stop.
    const Case cases[] = {
        {"assign_camera_to_slot",
         "Bad state: Local camera index is out of range. The device may have disconnected.",
         "could not take the camera",
         "Local camera index is out of range. The device may have disconnected."},
        {"start_simulation_slot_stream", "Exception: Failed to start streaming (code: -5)",
         "could not start streaming", "Failed to start streaming (code: -5)"},
        {"start_simulation_slot_stream",
         "Bad state: Simulation slot format must be applied before streaming starts.",
         "could not start streaming", "The stream format was not set on the camera; press Stream All again."},
        {"stop_simulation_slot_stream", "Failed to stop (cause: Socket operation timed out)",
         "could not stop streaming",
         "The camera did not answer in time (Failed to stop (cause: Socket operation "
         "timed out))."},
        {"clear_simulation_slot", "", "could not be cleared", "The reason was not reported; see app.log."},
        {"update_simulation_slot_config", "Bad state: Selected profile is no longer available.",
         "could not change its configuration", "Selected profile is no longer available."},
        {"some_new_step", "gone", "failed during some new step", "Gone."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const SimulationSlotFailure f =
            describeSimulationSlotFailure(QString::fromLatin1(c.operation), QString::fromLatin1(c.message));
        EXPECT_EQ(f.what, QString::fromLatin1(c.what));
        EXPECT_EQ(f.why, QString::fromLatin1(c.why));
    }
    // Without a camera the report leaves out the name in brackets and gives just the slot, index 3
    // being slot 4.
    const SimulationSlotFailure f{QStringLiteral("could not start streaming"), QStringLiteral("Gone.")};
    EXPECT_EQ(simulationSlotFailureReport(3, nullptr, f),
              QStringLiteral("Slot 4 could not start streaming: Gone."));
}

TEST_F(SimulationNotifierTest, StreamAllOnAnEmptyGridSaysWhatToDoFirst) {
    await(notifier->streamAll());
    // The grid refuses by itself: the operation is not called at all, and busy must not stay on.
    EXPECT_TRUE(fake.streamAllCalls.empty());
    EXPECT_FALSE(notifier->state().isBusy());
    ASSERT_TRUE(notifier->state().error().has_value());
    EXPECT_TRUE(notifier->state().error()->startsWith(
        QStringLiteral("No camera to stream yet: put a camera into a slot first")));
    // Pressing again tells it again (the bar shows each new error).
    int errorsShown = 0;
    QObject context;
    // A repeated error with the same text is counted only if the error went away in between,
    // because the listener compares neighbouring states.
    notifier->listen(&context, [&](const SimulationState& before, const SimulationState& after) {
        if (after.error() && after.error() != before.error()) ++errorsShown;
    });
    await(notifier->streamAll());
    EXPECT_EQ(errorsShown, 1);
}

TEST_F(SimulationNotifierTest, BusyIsSetWhileEachOperationRunsAndClearedAfter) {
    // One ready and one streaming slot, so that both Stop All and Stream All find something to do.
    place(readySlot(0, simUsbCamera(QStringLiteral("/dev/video0"))));
    place(streamingSlot(1, simUsbCamera(QStringLiteral("/dev/video1"))));

    await(notifier->stopAll());
    EXPECT_FALSE(notifier->state().isBusy());
    await(notifier->streamAll());
    EXPECT_FALSE(notifier->state().isBusy());
    await(notifier->handleSimulationTabExited());
    await(notifier->handleSimulationTabEntered());
    settle();
    await(notifier->clearSlot(0));
    settle();
    EXPECT_FALSE(notifier->state().isBusy());
    // Stop All, Stream All, leaving the tab, entering it, the clear.
    EXPECT_EQ(fake.busyWhileRunning, (std::vector<bool>{true, true, true, true, true}));

    // A plain configuration does not mark busy; a refusal with a text shows it and ends busy.
    fake.configureResult = ConfigureSimulationSlotResult{false, notifier->state().slotList(), nullptr,
                                                         QStringLiteral("Camera already in slot 2")};
    bool sawBusy = false;
    QObject watcher;
    notifier->listen(&watcher, [&](const SimulationState&, const SimulationState& next) {
        sawBusy = sawBusy || next.isBusy();
    });
    await(notifier->configureSlot(simUsbCamera(QStringLiteral("/dev/video1")),
                                  SimulationConfigType::defaultConfig, 0, std::nullopt, 3));
    EXPECT_FALSE(sawBusy);
    EXPECT_EQ(notifier->state().error(), QStringLiteral("Camera already in slot 2"));
    EXPECT_FALSE(notifier->state().isBusy());

    // Matching that changes no slot publishes no event; the grid is not left busy.
    sawBusy = false;
    await(notifier->configureSlotAndAddMatchingLocalCameras(simUsbCamera(QStringLiteral("/dev/video1")),
                                                            SimulationConfigType::defaultConfig, 0,
                                                            std::nullopt, 1));
    // Unlike the plain configuration, this one does mark busy. The fake's matching hands its list
    // back without an event, so no event can end busy and the notifier has to do it.
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(notifier->state().isBusy());
}

TEST_F(SimulationNotifierTest, AThrowingOperationEndsBusyWithItsErrorAndTheNextOneStillRuns) {
    auto ops = fake.operations();
    // Only the streaming operation is replaced; clearing still goes to the fake, which the last
    // step of this test relies on.
    ops.streamAll = [](SimulationSlotList, std::set<int>) -> QCoro::Task<> {
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // task is awaited, in the notifier. The co_return after it is not reached, but it makes
        // the lambda a coroutine.
        throw std::runtime_error("stream worker refused");
        co_return;
    };
    notifier = std::make_unique<SimulationGridNotifier>(
        SimulationGridNotifier::Collaborators{bus, sessions, preferences,
                                              SimulationSlotSnapshotService::instance(),
                                              SimulationSlotRestartPolicy::instance()},
        ops);
    place(readySlot(0, simUsbCamera()));

    // The caller does not see the exception: it becomes the grid's error text, with "Exception: "
    // before the message.
    EXPECT_NO_THROW(await(notifier->streamAll()));
    EXPECT_FALSE(notifier->state().isBusy());
    EXPECT_EQ(notifier->state().error(), QStringLiteral("Exception: stream worker refused"));
    // A failed operation must not block the ones after it; this clearing runs to its event and
    // empties the slot.
    await(notifier->clearSlot(0));
    settle();
    EXPECT_TRUE(notifier->state().slotList().at(0)->isEmpty());
}

TEST_F(SimulationNotifierTest, SameLayoutPublishesNothing) {
    std::vector<SimulationLayoutType> published;
    QObject context;
    bus.on<SimulationLayoutChangedEvent>(
        &context,
        [&](std::shared_ptr<const SimulationLayoutChangedEvent> e) { published.push_back(e->layout()); });
    // The grid starts with this layout, so setting it is no change and no event may go out. The
    // change to four slots below publishes exactly one.
    await(notifier->setLayout(SimulationLayoutType::simulation8));
    settle();
    EXPECT_TRUE(published.empty());
    await(notifier->setLayout(SimulationLayoutType::simulation4));
    settle();
    EXPECT_EQ(published, std::vector<SimulationLayoutType>{SimulationLayoutType::simulation4});
}

TEST_F(SimulationNotifierTest, CompactionMovesSlotsWithTheirSessionsAndStartsAMovedStreamAgain) {
    const auto cam2 = simUsbCamera(QStringLiteral("/dev/video2"));
    const auto cam6 = simUsbCamera(QStringLiteral("/dev/video6"));
    place(readySlot(2, cam2));
    place(streamingSlot(6, cam6));
    // The handles 12 and 16 tell the two sessions apart after the move. The last two numbers are
    // the desired and the applied format index.
    sessions.set(std::make_shared<LocalSimulationSlotSession>(
        2, cam2, simCameraSession(cam2->devicePath(), 12), 0, 0));
    sessions.set(std::make_shared<LocalSimulationSlotSession>(
        6, cam6, simCameraSession(cam6->devicePath(), 16), 1, 0));

    // Four slots cannot show index 6, so the occupied slots move together in their order: 2
    // becomes 0 and 6 becomes 1.
    await(notifier->setLayout(SimulationLayoutType::simulation4));
    settle();

    const SimulationState& state = notifier->state();
    EXPECT_EQ(state.layout(), SimulationLayoutType::simulation4);
    ASSERT_EQ(state.slotList().size(), SimulationState::maxSlotCount());
    EXPECT_EQ(state.slotList().at(0)->camera(), cam2);
    EXPECT_EQ(state.slotList().at(1)->camera(), cam6);
    // A moved stream stops under its old index and starts under its new one; a ready slot stays ready.
    EXPECT_EQ(state.slotList().at(0)->status(), SimulationSlotStatus::ready);
    EXPECT_EQ(state.slotList().at(1)->status(), SimulationSlotStatus::streaming);
    for (int i = 2; i < state.slotList().size(); ++i) EXPECT_TRUE(state.slotList().at(i)->isEmpty()) << i;
    // Only the moved slot that streamed is stopped, under its old index 6, and only it is started,
    // under its new index 1. The ready slot takes part in neither call.
    ASSERT_EQ(fake.stopAllCalls.size(), 1U);
    ASSERT_EQ(fake.stopAllCalls.front().size(), 1);
    EXPECT_EQ(fake.stopAllCalls.front().front()->slotIndex(), 6);
    ASSERT_EQ(fake.streamAllCalls.size(), 1U);
    ASSERT_EQ(fake.streamAllCalls.front().size(), 1);
    EXPECT_EQ(fake.streamAllCalls.front().front()->slotIndex(), 1);
    EXPECT_EQ(fake.streamAllCalls.front().front()->camera(), cam6);
    EXPECT_EQ(fake.busyWhileRunning, (std::vector<bool>{true, true}));
    EXPECT_FALSE(state.isBusy());

    // The open handles move along with their slots and are the same as before, so the cameras need
    // not be opened again.
    EXPECT_EQ(sessions.getHandle(0), ZnCameraHandle{12});
    EXPECT_EQ(sessions.getHandle(1), ZnCameraHandle{16});
    ASSERT_NE(sessions.get(1), nullptr);
    // Moving a session is more than storing it at another place: the index inside it has to change
    // too, while the desired format stays as it was.
    EXPECT_EQ(sessions.get(1)->slotIndex(), 1);
    EXPECT_EQ(sessions.get(1)->desiredFormatIndex(), 1);
    // Nothing may stay behind under the old indices, neither a session nor, as the fake's list
    // shows, the runtime kept for them.
    EXPECT_EQ(sessions.get(2), nullptr);
    EXPECT_EQ(sessions.get(6), nullptr);
    EXPECT_EQ(fake.forgotten, (std::vector<int>{2, 6}));
}

// A network camera's stream runs on through a layout change; a stall it showed moves with it and ends
// with the first picture its new slot shows, and the watch goes on there.
TEST_F(SimulationNotifierTest, ANetworkCameraStreamsOnThroughALayoutChangeAndItsPicturesEndAMovedStall) {
    const int limit = SimulationGridNotifier::kDefaultPictureStallMs;
    // A stall recorded under index 6 before the move, so that the failure has something to follow
    // when the camera moves to index 0.
    place(streamingSlot(6, simBralixCamera()));
    clock.advance(limit);
    notifier->checkPictures();
    ASSERT_EQ(notifier->state().slotFailures().keys(), QList<int>{6});

    await(notifier->setLayout(SimulationLayoutType::simulation4));
    settle();
    // A local camera's moved stream is stopped and started again; for a network camera neither
    // operation may be called.
    EXPECT_TRUE(fake.stopAllCalls.empty());
    EXPECT_TRUE(fake.streamAllCalls.empty());
    EXPECT_EQ(streamingIndices(), std::vector<int>{0});
    EXPECT_EQ(notifier->state().slotFailures().keys(), QList<int>{0});

    // The picture arrives under the new index and ends a stall that began under the old one. After
    // another full limit the stall is told again, so the watch did move along.
    notifier->pictureShown(0);
    EXPECT_TRUE(notifier->state().slotFailures().isEmpty());
    clock.advance(limit);
    notifier->checkPictures();
    EXPECT_EQ(notifier->state().slotFailures().keys(), QList<int>{0});
}

TEST_F(SimulationNotifierTest, ToggleFlipsAConfiguredSlotOnly) {
    place(readySlot(0, simUsbCamera()));
    const SimulationState before = notifier->state();
    // Index 3 is an empty slot, 8 is past the end of the pool and -1 is before it. All three calls
    // must leave the state equal to the one before.
    notifier->toggleSlotInfoVisibility(3);
    notifier->toggleSlotInfoVisibility(8);
    notifier->toggleSlotInfoVisibility(-1);
    EXPECT_EQ(notifier->state(), before);
    notifier->toggleSlotInfoVisibility(0);
    EXPECT_TRUE(notifier->state().slotList().at(0)->isInfoHidden());
    EXPECT_EQ(notifier->state().slotList().at(0)->status(), SimulationSlotStatus::ready);
}

TEST_F(SimulationNotifierTest, EnteringTheTabWithoutConfiguredSlotsDoesNothing) {
    bool sawBusy = false;
    QObject watcher;
    notifier->listen(&watcher, [&](const SimulationState&, const SimulationState& next) {
        sawBusy = sawBusy || next.isBusy();
    });
    // With all slots empty there is nothing to start, so the grid must not even show busy for a
    // moment.
    await(notifier->handleSimulationTabEntered());
    EXPECT_FALSE(sawBusy);
    EXPECT_TRUE(fake.streamAllCalls.empty());
}

TEST_F(SimulationNotifierTest, UnpluggedCameraIsClearedOnceWhileItsClearingRuns) {
    const auto gone = simUsbCamera(QStringLiteral("/dev/video3"));
    const auto kept = simUsbCamera(QStringLiteral("/dev/video4"));
    place(readySlot(0, kept));
    place(readySlot(5, gone));
    place(readySlot(6, simBralixCamera()));
    // With the clearing held, slot 5 still shows its camera when the second scan comes. Without a
    // mark for the clearing under way, that scan would ask for it again.
    Gate held;
    fake.clearGate = &held;
    // The scan lists only the camera of slot 0. The one of slot 5 is missing from it, and the
    // network camera of slot 6 is not a local device, so its absence must not clear it.
    QuorbelDiscoveredDevice present;
    present.devicePath = kept->devicePath();

    notifier->handleDiscoveredDevicesChanged({present});
    settle();
    notifier->handleDiscoveredDevicesChanged({present});
    settle();
    held.open();
    ASSERT_TRUE(test::waitUntil([&] { return notifier->state().slotList().at(5)->isEmpty(); }));
    // The fake records a clearing before it waits, so a second request would show up here. The
    // true tells that the device was gone.
    EXPECT_EQ(fake.clearCalls, (std::vector<std::pair<int, bool>>{{5, true}}));
    EXPECT_FALSE(notifier->state().slotList().at(0)->isEmpty());
    EXPECT_FALSE(notifier->state().slotList().at(6)->isEmpty());

    // Once cleared, a camera seen gone again in another slot is cleared again.
    place(readySlot(5, gone));
    notifier->handleDiscoveredDevicesChanged({present});
    // The mark must be dropped when the clearing ends, or the same slot could not be cleared a
    // second time. The gate is still open, so this one does not wait.
    ASSERT_TRUE(test::waitUntil([&] { return fake.clearCalls.size() == 2; }));
}

TEST_F(SimulationNotifierTest, MainCameraFormatReachesDefaultSlotsOnly) {
    const QString path = QStringLiteral("/dev/video0");
    const auto camera = simUsbCamera(path, 0);
    place(readySlot(0, camera));
    // Both slots name the same device path. They differ in configuration: slot 0 has the default
    // one, slot 1 a profile that fixes its own format.
    place(streamingSlot(1, simUsbCamera(path, 0), simProfileConfig(64, 48, 30, QStringLiteral("YUY2"))));
    sessions.set(std::make_shared<LocalSimulationSlotSession>(0, camera, simCameraSession(path, 7), 0, 0));

    bus.publish(std::make_shared<MainLocalCameraFormatChangedEvent>(path, 2));
    settle();

    const auto slot0 =
        std::dynamic_pointer_cast<const PreparedLocalCamera>(notifier->state().slotList().at(0)->camera());
    ASSERT_NE(slot0, nullptr);
    EXPECT_EQ(slot0->selectedFormatIndex(), 2);
    EXPECT_EQ(notifier->state().slotList().at(0)->status(), SimulationSlotStatus::ready);
    const auto session = std::dynamic_pointer_cast<const LocalSimulationSlotSession>(sessions.get(0));
    ASSERT_NE(session, nullptr);
    // The new format is wanted but not yet set on the camera: desired goes from 0 to 2 and applied
    // stays 0. The difference tells that a format still has to be applied, and the open handle 7
    // is kept.
    EXPECT_EQ(session->desiredFormatIndex(), 2);
    EXPECT_EQ(session->appliedFormatIndex(), 0);
    EXPECT_EQ(session->camera()->selectedFormatIndex(), 2);
    EXPECT_EQ(session->cameraSession().handle, ZnCameraHandle{7});

    const auto slot1 =
        std::dynamic_pointer_cast<const PreparedLocalCamera>(notifier->state().slotList().at(1)->camera());
    // The profile decides this slot's format, so the main camera's choice of index 2 does not
    // reach it and its stream goes on.
    EXPECT_EQ(slot1->selectedFormatIndex(), 0);
    EXPECT_TRUE(notifier->state().slotList().at(1)->isStreaming());
}

TEST_F(SimulationNotifierTest, BralixRecordKeepsTheDesiredIndexForAnUnknownFormat) {
    const auto camera = simBralixCamera();
    place(readySlot(3, camera));
    sessions.set(std::make_shared<BralixSimulationSlotSession>(3, camera, simBralixFormats(),
                                                               QList<BralixCodec>{}, 2, 2));

    const auto unknown = simBralixCamera(QStringLiteral("127.0.0.2"), 8080,
                                         BralixStreamFormat{QStringLiteral("NV12"), 640, 480, 5});
    // The format 640 x 480 at 5 is not in the session's list and has no index, so the desired one
    // stays 2. The slot still takes over the new camera record.
    notifier->syncBralixCamera(*unknown);
    EXPECT_EQ(sessions.get(3)->desiredFormatIndex(), 2);
    EXPECT_TRUE(notifier->state().slotList().at(3)->camera()->equalsIdentity(*unknown));

    const auto known = simBralixCamera(QStringLiteral("127.0.0.2"), 8080,
                                       BralixStreamFormat{QStringLiteral("NV12"), 1920, 1080, 60});
    notifier->syncBralixCamera(*known);
    // 1920 x 1080 at 60 is entry 1 of the list, so desired becomes 1. Applied stays 2, since
    // taking over a record sets nothing on the camera.
    EXPECT_EQ(sessions.get(3)->desiredFormatIndex(), 1);
    EXPECT_EQ(sessions.get(3)->appliedFormatIndex(), 2);

    // Another address changes nothing.
    const SimulationState before = notifier->state();
    notifier->syncBralixCamera(*simBralixCamera(QStringLiteral("127.0.0.9")));
    EXPECT_EQ(notifier->state(), before);
}

TEST_F(SimulationNotifierTest, ConfiguringIndexEightOnlyRemembers) {
    const SimulationState before = notifier->state();
    // Slot index 8 is past the end of the pool: no operation is called and the state stays equal,
    // but the choice of profile 3 is remembered under the camera's name.
    await(notifier->configureSlot(simUsbCamera(), SimulationConfigType::profile, 0, 3, 8));
    EXPECT_EQ(notifier->state(), before);
    EXPECT_EQ(fake.configureCalls, 0);
    EXPECT_EQ(fake.localRestartCalls, 0);
    const auto remembered = notifier->rememberedConfiguration(QStringLiteral("CAM-A-C"));
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(*remembered, (SimulationSlotConfigPreference{SimulationConfigType::profile, 3}));
}

TEST_F(SimulationNotifierTest, ReconfiguringAStreamingLocalSlotRestartsLocalStreams) {
    test::LogCapture logs;
    place(streamingSlot(0, simUsbCamera()));
    await(notifier->configureSlot(simUsbCamera(), SimulationConfigType::profile, 0, 0, 0));
    // The slot holds a local camera that streams, so the change goes through the operation that
    // restarts local streams, and the plain one is not called as well.
    EXPECT_EQ(fake.localRestartCalls, 1);
    EXPECT_EQ(fake.configureCalls, 0);
    const auto entry =
        logs.find(QStringLiteral("Reconfiguring local slot after local-only restart sequence"));
    ASSERT_TRUE(entry.has_value());
    // The status logged is the one from before the change, so the log tells why the restart path
    // was taken.
    EXPECT_EQ(test::dataValue(entry->data, QStringLiteral("previousStatus")).toString(),
              QStringLiteral("streaming"));
    EXPECT_EQ(test::dataValue(entry->data, QStringLiteral("cameraType")).toString(), QStringLiteral("local"));
}

TEST_F(SimulationNotifierTest, StopAllDuringASlowStreamAllLeavesNothingStreaming) {
    place(readySlot(0, simUsbCamera(QStringLiteral("/dev/video0"))));
    place(readySlot(1, simBralixCamera()));
    Gate slow;
    fake.streamGate = &slow;

    // Both operations are started before either is awaited. Stream All stops at the gate, so Stop
    // All is asked for while no slot streams yet.
    auto streaming = notifier->streamAll();
    auto stopping = notifier->stopAll();
    settle();
    // Stop All has to wait for its turn. Had it run at once, it would have found nothing
    // streaming, and the two starts released here would have come after it.
    slow.open();
    await(std::move(streaming));
    await(std::move(stopping));
    settle();

    EXPECT_TRUE(streamingIndices().empty());
    ASSERT_EQ(fake.stopAllCalls.size(), 1U);
    EXPECT_FALSE(notifier->state().isBusy());
}

// --- activity log ------------------------------------------------------------------------------

struct BridgeCase {
    const char* name;
    std::function<std::shared_ptr<const SimulationEvent>()> event;
    UserEventLogSeverity severity;
    const char* title;
    QString message;
    std::optional<QString> details;
};

TEST(SimulationLogBridgeTest, EachEventBecomesOneEntry) {
    EventBus bus;
    UserEventLogNotifier log;
    // Listens on the bus and writes to the log, so it has to exist before the first event is
    // published; declared last, it goes away before both.
    SimulationUserEventLogBridge bridge(bus, log);
    const auto local = simUsbCamera(QStringLiteral("/dev/video0"), 0, QStringLiteral("HZA-AR0144-C-52716"));
    const auto bralix = simBralixCamera();
    const ReadySimulationSlot localSlot(0, local, SimulationSlotConfig::defaultConfig());
    const ReadySimulationSlot bralixSlot(4, bralix, SimulationSlotConfig::defaultConfig());
    // Longer than the details of an entry may be. The failure text built from it loses its
    // "StateError: " prefix and its second line, and the 200 characters left are cut to 157 plus
    // "...", which makes 160.
    const QString longLine = QString(200, QLatin1Char('x'));
    const auto info = UserEventLogSeverity::info;
    const std::vector<BridgeCase> cases{
        {"assigned", [&] { return std::make_shared<SimulationSlotAssignedEvent>(localSlot); }, info,
         "Simulation slot assigned", QStringLiteral("Slot 1 assigned to HZA-AR0144-C-52716."), std::nullopt},
        {"updated",
         [&] {
             return std::make_shared<SimulationSlotUpdatedEvent>(
                 std::make_shared<ReadySimulationSlot>(bralixSlot));
         },
         info, "Simulation slot updated", QStringLiteral("Slot 5 updated for bralix-cam (127.0.0.2)."),
         std::nullopt},
        {"started",
         [&] { return std::make_shared<SimulationSlotStreamingStartedEvent>(bralixSlot.toStreaming()); },
         info, "Simulation stream started",
         QStringLiteral("Slot 5 started streaming bralix-cam (127.0.0.2)."), std::nullopt},
        {"stopped", [&] { return std::make_shared<SimulationSlotStreamingStoppedEvent>(localSlot); }, info,
         "Simulation stream stopped", QStringLiteral("Slot 1 stopped streaming HZA-AR0144-C-52716."),
         std::nullopt},
        {"cleared", [] { return std::make_shared<SimulationSlotClearedEvent>(6); }, info,
         "Simulation slot cleared", QStringLiteral("Slot 7 was cleared."), std::nullopt},
        {"failed blank",
         [] {
             return std::make_shared<SimulationOperationFailedEvent>(
                 0, QStringLiteral("clear_simulation_slot"), QString());
         },
         UserEventLogSeverity::warning, "Simulation operation failed",
         QStringLiteral("Slot 1 failed during clear simulation slot."),
         QStringLiteral("See app log for details.")},
        {"failed long",
         [&] {
             return std::make_shared<SimulationOperationFailedEvent>(
                 2, QStringLiteral("assign_camera_to_slot"),
                 QStringLiteral("StateError: ") + longLine + QStringLiteral("\nsecond line"));
         },
         UserEventLogSeverity::warning, "Simulation operation failed",
         QStringLiteral("Slot 3 failed during assign camera to slot."),
         longLine.left(157) + QStringLiteral("...")},
        {"layout",
         [] { return std::make_shared<SimulationLayoutChangedEvent>(SimulationLayoutType::simulation4); },
         info, "Simulation layout changed", QStringLiteral("Simulation layout set to 4 slots."),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = c.event();
        bus.publish(event);
        settle();
        ASSERT_FALSE(log.entries().isEmpty());
        // The newest entry stands first, so the front is the one this case has just added,
        // although the log is not emptied between cases.
        const UserEventLogEntry& entry = log.entries().front();
        EXPECT_EQ(entry.source, QStringLiteral("Simulation"));
        EXPECT_EQ(entry.severity, c.severity);
        EXPECT_EQ(entry.title, QString::fromLatin1(c.title));
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(entry.details, c.details);
        // The entry carries the time of the event itself, not the time at which the bridge wrote
        // it.
        EXPECT_EQ(entry.timestamp, event->timestamp());
    }
    // As many entries as cases: no event wrote a second entry or was left out.
    EXPECT_EQ(log.entries().size(), static_cast<qsizetype>(cases.size()));
}

// A tab switch starts or stops every slot: one entry for the switch, failures still each their own.
TEST(SimulationLogBridgeTest, ATabSwitchIsOneEntry) {
    EventBus bus;
    UserEventLogNotifier log;
    SimulationUserEventLogBridge bridge(bus, log);
    for (bool entered : {true, false}) {
        SCOPED_TRACE(entered ? "entered" : "left");
        log.clear();
        // The second argument tells the beginning (false) from the end (true) of the switch.
        // Starts and stops between the two are counted and not written one by one.
        bus.publish(std::make_shared<SimulationTabHandoffEvent>(entered, false));
        for (int i = 0; i < 3; ++i) {
            const ReadySimulationSlot slot(i, simUsbCamera(QStringLiteral("/dev/video%1").arg(i), i),
                                           SimulationSlotConfig::defaultConfig());
            if (entered) {
                bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(slot.toStreaming()));
            } else {
                bus.publish(std::make_shared<SimulationSlotStreamingStoppedEvent>(slot));
            }
        }
        // A failure inside the switch gets its own entry and is not part of the count: three slots
        // are reported, not four.
        bus.publish(std::make_shared<SimulationOperationFailedEvent>(
            3, QStringLiteral("start_simulation_slot_stream"), QStringLiteral("gone")));
        bus.publish(std::make_shared<SimulationTabHandoffEvent>(entered, true));
        settle();
        QStringList messages;
        for (const auto& e : log.entries()) messages << e.message;
        // The order of the two entries is not tested, so they are sorted; "Simulation" comes
        // before "Slot".
        messages.sort();
        EXPECT_EQ(messages,
                  (QStringList{entered ? QStringLiteral("Simulation tab shown: 3 slots streaming again.")
                                       : QStringLiteral("Simulation tab left: 3 slots stopped until it is "
                                                        "shown again."),
                               QStringLiteral("Slot 4 failed during start simulation slot stream.")}));
    }
    // After the switch, each start is its own entry again.
    log.clear();
    // The switch has ended, so the bridge must be back to one entry a start; if it still counted,
    // the log would stay empty here.
    bus.publish(std::make_shared<SimulationSlotStreamingStartedEvent>(StreamingSimulationSlot(
        0, simUsbCamera(QStringLiteral("/dev/video0")), SimulationSlotConfig::defaultConfig())));
    settle();
    EXPECT_EQ(log.entries().size(), 1);
}

}  // namespace
}  // namespace zv
