/*
 * Drives the recondition notifier from both sides and checks the states it reaches. A test calls
 * the notifier as a button press would, the rig's callbacks record which phase was asked for, and
 * the test then publishes the events that such a phase would report, which move the state on.
 * Since the callbacks publish nothing themselves, a state lasts until the test sends the next
 * event or presses again. Timers run for real with short intervals, so scans and pauses are
 * checked with bounded waits. The last test uses a provider container instead and checks the
 * activity log rows that the same events produce.
 */
#include "features/recondition_tool/presentation/providers/recondition_notifier.h"

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/recondition_tool/domain/events/recondition_events.h"
#include "features/recondition_tool/presentation/providers/recondition_user_event_log_bridge.h"
#include "support/log_capture.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

namespace {

// Finishes without suspending, so a notifier that awaits it has no pending work left when the rig
// is destroyed.
QCoro::Task<> nothingToDo() { co_return; }

// A notifier whose use cases only count their calls; the test plays the phases' events on the bus.
struct NotifierRig {
    // Declared before the notifier, which holds a pointer to it: members are destroyed in reverse
    // order, so the bus outlives the notifier.
    EventBus bus;
    int scans = 0;
    QList<std::pair<DeviceType, CameraSeries>> usbStarts;
    int reconnects = 0;
    QList<std::pair<DeviceType, CameraSeries>> sensorStarts;
    std::unique_ptr<ReconditionNotifier> notifier;

    // With the default of 3000 ms a tick is unlikely to fall into a short test. Tests about
    // scanning pass 40 to 60 ms instead, so that ticks come quickly.
    explicit NotifierRig(int scanIntervalMs = 3000, int checkingPauseMs = 20) {
        ReconditionNotifierDependencies deps;
        deps.bus = &bus;
        // This callback and the three below capture the rig's address, so a rig must stay where it
        // was built. They count before returning their task, which lets a test check the count
        // right after the call that triggered it.
        deps.scan = [this] {
            ++scans;
            return nothingToDo();
        };
        deps.startUsbUpdate = [this](DeviceType t, CameraSeries s) {
            usbStarts << std::pair{t, s};
            return nothingToDo();
        };
        deps.reconnect = [this] {
            ++reconnects;
            return nothingToDo();
        };
        deps.startSensorUpdate = [this](DeviceType t, CameraSeries s) {
            sensorStarts << std::pair{t, s};
            return nothingToDo();
        };
        deps.scanIntervalMs = scanIntervalMs;
        deps.checkingSensorPauseMs = checkingPauseMs;
        notifier = std::make_unique<ReconditionNotifier>(std::move(deps));
    }
    // Builds the event in place, publishes it and settles, so the next line of a test can check
    // the resulting state.
    template <class E, class... Args>
    void deliver(Args&&... args) {
        bus.publish(std::make_shared<E>(std::forward<Args>(args)...));
        settle();
    }
    // Plays the result of one scan; an empty type stands for a scan that saw no device.
    void found(std::optional<DeviceType> type) {
        deliver<DeviceScannedEvent>(type ? std::optional<DetectedDevice>(DetectedDevice{*type})
                                         : std::nullopt);
    }
    const ReconditionState& state() const { return notifier->state(); }
};

DetectedDevice dev(DeviceType t) { return DetectedDevice{t}; }

}  // namespace

// A boot loader device does not tell its series, so the first find starts with hzc. The user's hza
// then survives a second find of the same device, but not an unplug: the next device, quorbelPDB3,
// brings its own uvcPdb3.
TEST(ReconditionNotifierScan, FoundDevicesSetTheSeriesOnceAndTheChoiceSticks) {
    NotifierRig rig;
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionIdle{}));
    rig.found(DeviceType::fx3);
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionReady{dev(DeviceType::fx3), CameraSeries::hzc}));
    rig.notifier->selectSeries(CameraSeries::hza);
    rig.found(DeviceType::fx3);
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionReady{dev(DeviceType::fx3), CameraSeries::hza}));
    rig.found(std::nullopt);  // unplugged
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionIdle{}));
    rig.notifier->selectSeries(CameraSeries::hzb);  // ignored while idle
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionIdle{}));
    rig.found(DeviceType::quorbelPDB3);
    EXPECT_EQ(rig.state(),
              ReconditionState(ReconditionReady{dev(DeviceType::quorbelPDB3), CameraSeries::uvcPdb3}));
}

TEST(ReconditionNotifierScan, TicksEveryIntervalFromTheStartAndStopWhileAPhaseRuns) {
    NotifierRig rig(60);
    EXPECT_TRUE(rig.notifier->isAutoScanRunning());
    settle();
    EXPECT_EQ(rig.scans, 0) << "the first scan comes one interval after the start";
    // The limit of 20000 ms is only for a slow machine; two ticks are due after about 120 ms.
    // Waiting for the second one shows that the timer repeats.
    ASSERT_TRUE(waitUntil([&] { return rig.scans >= 2; }, 20000));

    rig.found(DeviceType::sd3);
    rig.notifier->startUpdateOrContinue();
    EXPECT_FALSE(rig.notifier->isAutoScanRunning());
    // Read after the start has stopped the timer, so ticks that came earlier are not mistaken for
    // scans during the phase. The wait below ends early only if the count changes; its result is
    // ignored because the check after it decides.
    const int before = rig.scans;
    // Nothing to wait for: more than two scan intervals pass without a scan.
    waitUntil([&] { return rig.scans != before; }, 150);
    EXPECT_EQ(rig.scans, before) << "no scan while the USB phase runs";

    // A scan asked for directly while busy does nothing.
    rig.notifier->scan();
    // No settling is needed here, because a scan would have raised the count inside the call
    // itself.
    EXPECT_EQ(rig.scans, before);
}

// Walks the longest path: USB update, removal, reconnection, sensor check, sensor update, success,
// and back to idle. Two presses are needed on the way, one to start and one after the device was
// removed, and a third leaves the success state.
TEST(ReconditionNotifierFlow, BootLoaderPathToSuccessAndBackToScanning) {
    NotifierRig rig(50);
    rig.found(DeviceType::fx3);
    rig.notifier->selectSeries(CameraSeries::hza);
    rig.notifier->startUpdateOrContinue();
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(rig.usbStarts.size(), 1);
    EXPECT_EQ(rig.usbStarts[0], (std::pair{DeviceType::fx3, CameraSeries::hza}));
    rig.deliver<UsbPhaseStartedEvent>();
    rig.deliver<UsbPhaseProgressEvent>(50);
    EXPECT_EQ(rig.state(),
              ReconditionState(ReconditionUsbUpdating{dev(DeviceType::fx3), CameraSeries::hza, 50}));
    rig.found(DeviceType::fx3Programmer);  // a late scan result is stale now
    EXPECT_EQ(rig.state(),
              ReconditionState(ReconditionUsbUpdating{dev(DeviceType::fx3), CameraSeries::hza, 50}));

    LogCapture logs;
    rig.notifier->startUpdateOrContinue();  // pressing while updating only warns
    EXPECT_TRUE(
        logs.find(QStringLiteral("startUpdate called in invalid state: ReconditionUsbUpdating(device: "
                                 "DeviceType.fx3, series: CameraSeries.hza, progress: 50)")));

    // One completion event passes through two states, progress 100 and then the wait for removal.
    // Reading the state afterwards would show only the second, so a listener collects both in
    // order.
    QList<ReconditionState> seen;
    rig.notifier->listen(rig.notifier.get(),
                         [&](const ReconditionState&, const ReconditionState& s) { seen << s; });
    // The flag chooses the next step: true makes the user unplug the device first, false goes
    // straight to waiting for the reconnection, as the camera path test shows.
    rig.deliver<UsbPhaseCompletedEvent>(true);
    EXPECT_EQ(seen,
              (QList<ReconditionState>{ReconditionUsbUpdating{dev(DeviceType::fx3), CameraSeries::hza, 100},
                                       ReconditionWaitingRemovingDevice{CameraSeries::hza}}));
    // Nothing to wait for: scan intervals pass without a scan. Scans a busy machine let run before the
    // update began (one interval is 50 ms) are no part of it.
    const int scansBefore = rig.scans;
    waitUntil([&] { return rig.scans != scansBefore; }, 150);
    EXPECT_EQ(rig.scans, scansBefore) << "nothing scans while the user unplugs the device";
    EXPECT_EQ(rig.reconnects, 0);

    // The same call that started the update now means "continue": it asks for the reconnect once
    // and leaves the removal state at once.
    rig.notifier->startUpdateOrContinue();
    EXPECT_EQ(rig.reconnects, 1);
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionWaitingReconnection{CameraSeries::hza}));
    rig.deliver<ReconnectionDetectedEvent>(dev(DeviceType::quorbelHZA));
    EXPECT_EQ(rig.state(),
              ReconditionState(ReconditionCheckingSensor{dev(DeviceType::quorbelHZA), CameraSeries::hza}));
    rig.deliver<ReconnectionDetectedEvent>(dev(DeviceType::quorbelHZA));  // repeated: no second sensor phase
    // The sensor phase starts only after the checking pause of 20 ms, so the list may still be
    // empty when the event has been delivered.
    ASSERT_TRUE(waitUntil([&] { return !rig.sensorStarts.isEmpty(); }));
    // Nothing to wait for: the repeated event's checking pause (20 ms) passes without a start.
    waitUntil([&] { return rig.sensorStarts.size() > 1; }, 50);
    EXPECT_EQ(rig.sensorStarts,
              (QList<std::pair<DeviceType, CameraSeries>>{{DeviceType::quorbelHZA, CameraSeries::hza}}));
    EXPECT_EQ(rig.state(),
              ReconditionState(ReconditionSensorUpdating{dev(DeviceType::quorbelHZA), CameraSeries::hza, 0}));
    rig.deliver<SensorPhaseStartedEvent>();
    rig.deliver<SensorPhaseProgressEvent>(45);
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionSensorUpdating{dev(DeviceType::quorbelHZA),
                                                                      CameraSeries::hza, 45}));
    rig.deliver<SensorPhaseCompletedEvent>();
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionSuccess{}));
    EXPECT_FALSE(rig.notifier->isAutoScanRunning());

    rig.notifier->startUpdateOrContinue();
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionIdle{}));
    EXPECT_TRUE(rig.notifier->isAutoScanRunning());
    // Compared with the count taken during the removal wait, so only a scan made after that can
    // satisfy it.
    EXPECT_TRUE(waitUntil([&] { return rig.scans > scansBefore; }, 20000));
}

// The series hzb comes from the device itself, with no selection. Completion with false asks for
// the reconnect without a second press, so one start is enough to reach the waiting state.
TEST(ReconditionNotifierFlow, CameraPathWaitsForReconnectionAtOnce) {
    NotifierRig rig;
    rig.found(DeviceType::quorbelHZB);
    rig.notifier->startUpdateOrContinue();
    rig.deliver<UsbPhaseCompletedEvent>(false);
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionWaitingReconnection{CameraSeries::hzb}));
    EXPECT_EQ(rig.reconnects, 1);
}

TEST(ReconditionNotifierFlow, CheckingPauseStartsNothingWhenTheStateMovedOn) {
    // A pause of 80 ms leaves time to deliver the failure before the pause ends, which is the
    // order this test needs.
    NotifierRig rig(3000, 80);
    rig.found(DeviceType::quorbelHZA);
    rig.notifier->startUpdateOrContinue();
    rig.deliver<UsbPhaseCompletedEvent>(false);
    rig.deliver<ReconnectionDetectedEvent>(dev(DeviceType::quorbelHZA));
    rig.deliver<ReconnectionFailedEvent>(QStringLiteral("late failure"));
    // Nothing to wait for: the checking pause (80 ms) passes without a start.
    waitUntil([&] { return !rig.sensorStarts.isEmpty(); }, 150);
    // When the pause ends the state is already a failure, so the sensor phase must not start and
    // the failure text must stay.
    EXPECT_TRUE(rig.sensorStarts.isEmpty());
    EXPECT_EQ(rig.state(), ReconditionState(ReconditionFailure{QStringLiteral("late failure")}));
}

TEST(ReconditionNotifierFlow, AnyFailureEventEndsInFailureAndRetryScansAgain) {
    const QStringList failures{"UsbPhaseFailedEvent", "ReconnectionFailedEvent", "SensorPhaseFailedEvent"};
    // A fresh rig for each kind keeps the cases apart. All three events arrive in the USB updating
    // state, so the reconnection and sensor failures are also accepted before their own phase has
    // begun.
    for (const QString& kind : failures) {
        SCOPED_TRACE(kind.toStdString());
        NotifierRig rig(40);
        rig.found(DeviceType::quorbelHZA);
        rig.notifier->startUpdateOrContinue();
        if (kind == failures[0]) rig.deliver<UsbPhaseFailedEvent>(QStringLiteral("No Zantri camera found"));
        if (kind == failures[1])
            rig.deliver<ReconnectionFailedEvent>(QStringLiteral("No Zantri camera found"));
        if (kind == failures[2])
            rig.deliver<SensorPhaseFailedEvent>(QStringLiteral("No Zantri camera found"));
        EXPECT_EQ(rig.state(),
                  ReconditionState(ReconditionFailure{QStringLiteral("No Zantri camera found")}));
        // Retry does not restart the update with the old device. It goes back to idle, and a new
        // scan has to find the device again.
        rig.notifier->startUpdateOrContinue();
        EXPECT_EQ(rig.state(), ReconditionState(ReconditionIdle{}));
        EXPECT_TRUE(waitUntil([&] { return rig.scans > 0; }, 20000));
    }
}

TEST(ReconditionNotifierBridge, ActivityEntriesForThePhasesAlsoWithoutAScreen) {
    ProviderContainer container;
    auto& log = container.read(userEventLogProvider);
    // Read only to create the bridge; the result is not needed. It has to exist before the first
    // event is published, or that event would leave no row.
    container.read(reconditionUserEventLogBridgeProvider);
    auto& bus = container.read(eventBusProvider);
    // Passes each event on as a pointer to the base type, so the bridge has to tell the kinds
    // apart itself.
    const auto publish = [&](std::shared_ptr<const ReconditionEvent> e) { bus.publish(std::move(e)); };
    // Twelve events are published but nine rows are expected: the scan result and the two progress
    // events leave no entry, which keeps frequent events out of the log.
    publish(std::make_shared<DeviceScannedEvent>(std::nullopt));
    publish(std::make_shared<UsbPhaseStartedEvent>());
    publish(std::make_shared<UsbPhaseProgressEvent>(40));
    publish(std::make_shared<UsbPhaseCompletedEvent>(true));
    publish(std::make_shared<UsbPhaseCompletedEvent>(false));
    publish(std::make_shared<ReconnectionDetectedEvent>(dev(DeviceType::quorbelPDA3)));
    publish(std::make_shared<SensorPhaseStartedEvent>());
    publish(std::make_shared<SensorPhaseProgressEvent>(10));
    publish(std::make_shared<SensorPhaseCompletedEvent>());
    // The expected row has the text without its leading "Exception: ", so the bridge strips that
    // prefix before the user sees the message.
    publish(
        std::make_shared<UsbPhaseFailedEvent>(QStringLiteral("Exception: Failed to open camera (code: -7)")));
    publish(std::make_shared<ReconnectionFailedEvent>(
        QStringLiteral("No Quorbel camera detected after 30 attempts")));
    publish(std::make_shared<SensorPhaseFailedEvent>(QStringLiteral("No sensor firmware path candidates")));
    settle();
    QStringList rows;
    const UserEventLogState entries = log.state();
    // Walking backwards over the newest-first list puts the rows in the order of publishing, so
    // they can be compared with the calls above one by one.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {  // newest first
        const UserEventLogEntry& e = *it;
        EXPECT_EQ(e.source, QStringLiteral("Recondition"));
        rows << e.title + QStringLiteral(" | ") + e.message +
                    (e.severity == UserEventLogSeverity::error ? " | error" : "");
    }
    EXPECT_EQ(
        rows,
        (QStringList{
            "USB firmware update started | Recondition USB firmware phase is running.",
            "USB firmware update completed | USB firmware phase completed. Remove and reconnect the camera.",
            "USB firmware update completed | USB firmware phase completed. Waiting for reconnection.",
            "Camera reconnected | Quorbel pda3 was detected again.",
            "Sensor firmware update started | Recondition sensor firmware phase is running.",
            "Recondition completed | USB and sensor firmware phases completed.",
            "USB firmware update failed | Failed to open camera (code: -7) | error",
            "Camera reconnection failed | No Quorbel camera detected after 30 attempts | error",
            "Sensor firmware update failed | No sensor firmware path candidates | error",
        }));
}
