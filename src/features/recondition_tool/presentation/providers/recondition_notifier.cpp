/*
 * Drives the recondition screen as a state machine: idle, ready, USB update, optional wait for
 * removal, reconnection, sensor check, sensor update, then success or failure. Button presses and
 * bus events cause the transitions, and each phase runs as a detached task that reports back
 * through handleEvent(). Events that do not fit the current state are mostly ignored, so the state
 * has to be set before its task starts. Periodic scanning stops when an update begins and resumes
 * when the user leaves the success or failure state.
 */
#include "features/recondition_tool/presentation/providers/recondition_notifier.h"

#include <QTimer>

#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/recondition_tool/domain/events/recondition_events.h"
#include "features/recondition_tool/presentation/providers/auto_scan_service.h"

namespace zv {

namespace {
const QString kNotifierTag = QStringLiteral("ReconditionNotifier");

// The phases report through the bus and never throw; the task only has to run to its end.
void runDetached(QCoro::Task<> task) {
    // The task is a parameter, not a capture: parameters move into the coroutine frame, while
    // captures would die with the temporary lambda at the first suspension. Dropping the returned
    // QCoro task does not cancel the coroutine.
    [](QCoro::Task<> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}
}  // namespace

ReconditionNotifier::ReconditionNotifier(ReconditionNotifierDependencies deps)
    : StateNotifier<ReconditionState>(ReconditionIdle{}), deps_(std::move(deps)) {
    // The first tick comes one full interval after start(), so the bus subscription below is in
    // place before any periodic scan reports.
    autoScan_ = std::make_unique<AutoScanService>([this] { scan(); }, deps_.scanIntervalMs);
    autoScan_->start();
    if (deps_.bus) {
        deps_.bus->on<ReconditionEvent>(
            this, [this](const std::shared_ptr<const ReconditionEvent>& e) { handleEvent(*e); });
    }
    devLogInfo(QStringLiteral("ReconditionNotifier initialized"), kNotifierTag);
}

ReconditionNotifier::~ReconditionNotifier() {
    autoScan_->stop();
    devLogInfo(QStringLiteral("ReconditionNotifier disposed"), kNotifierTag);
}

bool ReconditionNotifier::isAutoScanRunning() const { return autoScan_->isRunning(); }

void ReconditionNotifier::scan() {
    const ReconditionState& s = state();
    // Ready is allowed as well as idle, so repeated scans notice when the camera is swapped or
    // unplugged.
    if (!std::holds_alternative<ReconditionIdle>(s) && !std::holds_alternative<ReconditionReady>(s)) {
        devLog(QStringLiteral("Ignoring scan request while state=") + reconditionStateText(s), kNotifierTag);
        return;
    }
    if (deps_.scan) runDetached(deps_.scan());
}

void ReconditionNotifier::startUpdateOrContinue() {
    // A copy, because the branches below call setState() while still using pointers into this
    // value.
    const ReconditionState s = state();
    if (const auto* ready = std::get_if<ReconditionReady>(&s)) {
        startUsbUpdate(*ready);
    } else if (const auto* removing = std::get_if<ReconditionWaitingRemovingDevice>(&s)) {
        devLogInfo(QStringLiteral("Start reconnection detecting after remove device"), kNotifierTag);
        startReconnectionFlow(removing->series);
    } else if (std::holds_alternative<ReconditionSuccess>(s)) {
        autoScan_->start();
        setState(ReconditionIdle{});
    } else if (std::holds_alternative<ReconditionFailure>(s)) {
        devLogInfo(QStringLiteral("Retrying — resetting to idle"), kNotifierTag);
        // A failure returns to idle instead of repeating the failed phase; the next scan has to
        // find the camera again.
        backToIdleScanning();
    } else {
        devLogWarning(QStringLiteral("startUpdate called in invalid state: ") + reconditionStateText(s),
                      kNotifierTag);
    }
}

void ReconditionNotifier::backToIdleScanning() {
    setState(ReconditionIdle{});
    autoScan_->start();
}

void ReconditionNotifier::selectSeries(CameraSeries series) {
    const auto* ready = std::get_if<ReconditionReady>(&state());
    if (!ready) return;
    devLogInfo(QStringLiteral("Series selected: ") + CameraSeriesX::textForm(series), kNotifierTag);
    // Later scan results keep this choice for as long as a device is found; an empty result drops
    // it along with the ready state.
    setState(ReconditionReady{ready->device, series});
}

void ReconditionNotifier::startUsbUpdate(const ReconditionReady& ready) {
    devLogInfo(QStringLiteral("Start USB update: ") + DeviceTypeX::textForm(ready.device.deviceType) +
                   QStringLiteral(" / ") + CameraSeriesX::textForm(ready.series),
               kNotifierTag);
    // Stopping the ticker does not cancel a scan already under way; handleEvent() discards its
    // result because the state is no longer idle or ready.
    autoScan_->stop();
    // Must come before the task starts: it may run at once, and progress or completion events are
    // dropped unless the state is USB updating.
    setState(ReconditionUsbUpdating{ready.device, ready.series, 0});
    if (deps_.startUsbUpdate) runDetached(deps_.startUsbUpdate(ready.device.deviceType, ready.series));
}

void ReconditionNotifier::startReconnectionFlow(CameraSeries series) {
    // Set first for the same reason: a detection counts only in this state.
    setState(ReconditionWaitingReconnection{series});
    if (deps_.reconnect) runDetached(deps_.reconnect());
}

void ReconditionNotifier::checkSensorAndStartUpdate(DetectedDevice device, CameraSeries series) {
    const ReconditionCheckingSensor checking{device, series};
    setState(checking);
    // A late or repeated detection must not start a second sensor phase.
    QTimer::singleShot(deps_.checkingSensorPauseMs, this, [this, checking] {
        const auto* now = std::get_if<ReconditionCheckingSensor>(&state());
        if (now && *now == checking) startSensorUpdate(checking.device, checking.series);
    });
}

void ReconditionNotifier::startSensorUpdate(DetectedDevice device, CameraSeries series) {
    devLog(QStringLiteral("Start sensor update ") + DeviceTypeX::textForm(device.deviceType) +
               QLatin1Char(' ') + CameraSeriesX::textForm(series),
           kNotifierTag);
    autoScan_->stop();
    setState(ReconditionSensorUpdating{device, series, 0});
    if (deps_.startSensorUpdate) runDetached(deps_.startSensorUpdate(device.deviceType, series));
}

void ReconditionNotifier::handleEvent(const ReconditionEvent& event) {
    // Works on a copy, so the pointers taken from it stay valid across the setState() calls below,
    // such as the two in a row on completion.
    const ReconditionState s = state();
    if (const auto* scanned = dynamic_cast<const DeviceScannedEvent*>(&event)) {
        const auto* ready = std::get_if<ReconditionReady>(&s);
        if (!ready && !std::holds_alternative<ReconditionIdle>(s)) {
            devLog(QStringLiteral("Ignoring stale scan result while state=") + reconditionStateText(s),
                   kNotifierTag);
            return;
        }
        if (!scanned->device()) {
            setState(ReconditionIdle{});
            return;
        }
        const DetectedDevice device = *scanned->device();
        // The series already chosen wins over a new scan. Coming from idle, the device type's
        // implied series is used, or hzc if it has none.
        const CameraSeries series =
            ready ? ready->series : DeviceTypeX::impliedSeries(device.deviceType).value_or(CameraSeries::hzc);
        setState(ReconditionReady{device, series});
        return;
    }
    if (dynamic_cast<const UsbPhaseStartedEvent*>(&event)) {
        autoScan_->stop();
        // After startUsbUpdate() the state is already USB updating, so this leaves it alone; it
        // matters only when the event arrives while still ready.
        if (const auto* ready = std::get_if<ReconditionReady>(&s)) {
            setState(ReconditionUsbUpdating{ready->device, ready->series, 0});
        }
        return;
    }
    if (const auto* progress = dynamic_cast<const UsbPhaseProgressEvent*>(&event)) {
        if (const auto* updating = std::get_if<ReconditionUsbUpdating>(&s)) {
            setState(ReconditionUsbUpdating{updating->device, updating->series, progress->progress()});
        }
        return;
    }
    if (const auto* completed = dynamic_cast<const UsbPhaseCompletedEvent*>(&event)) {
        const auto* updating = std::get_if<ReconditionUsbUpdating>(&s);
        if (!updating) return;
        const CameraSeries series = updating->series;
        // Shows full progress before moving on, even if the last progress event was lower, say 97.
        setState(ReconditionUsbUpdating{updating->device, series, 100});
        // With removal needed, the flow pauses until the user presses the button, which calls
        // startReconnectionFlow(); otherwise it goes there directly.
        if (completed->needsRemoveDevice()) {
            setState(ReconditionWaitingRemovingDevice{series});
        } else {
            startReconnectionFlow(series);
        }
        return;
    }
    if (const auto* detected = dynamic_cast<const ReconnectionDetectedEvent*>(&event)) {
        if (const auto* waiting = std::get_if<ReconditionWaitingReconnection>(&s)) {
            checkSensorAndStartUpdate(detected->device(), waiting->series);
        }
        return;
    }
    if (dynamic_cast<const SensorPhaseStartedEvent*>(&event)) {
        autoScan_->stop();
        if (const auto* checking = std::get_if<ReconditionCheckingSensor>(&s)) {
            setState(ReconditionSensorUpdating{checking->device, checking->series, 0});
        }
        return;
    }
    if (const auto* progress = dynamic_cast<const SensorPhaseProgressEvent*>(&event)) {
        if (const auto* updating = std::get_if<ReconditionSensorUpdating>(&s)) {
            setState(ReconditionSensorUpdating{updating->device, updating->series, progress->progress()});
        }
        return;
    }
    if (dynamic_cast<const SensorPhaseCompletedEvent*>(&event)) {
        if (const auto* updating = std::get_if<ReconditionSensorUpdating>(&s)) {
            setState(ReconditionSensorUpdating{updating->device, updating->series, 100});
            // Scanning stays off here until the button is pressed, so a scan result cannot replace
            // the success message.
            setState(ReconditionSuccess{});
        }
        return;
    }
    if (const auto* failed = dynamic_cast<const ReconditionFailureEvent*>(&event)) {
        // Unlike the other events, a failure is accepted in every state. It does not restart
        // scanning; the button does.
        setState(ReconditionFailure{failed->errorMessage()});
    }
}

}  // namespace zv
