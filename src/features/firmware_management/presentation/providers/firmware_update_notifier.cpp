/*
 * Drives one firmware update at a time: start takes an event stream from the sensor or UVC use
 * case, and a coroutine feeds its events through apply into the state. Each run has a number, and
 * steps carrying an old number are ignored, which cuts a cancelled download off from the state.
 * Success is handled in apply and failure in fail, and both also publish the result on the bus.
 * finish then clears what the run had registered for program exit. configure must come before
 * start, while write reporting is optional and follows the state.
 */
#include "features/firmware_management/presentation/providers/firmware_update_notifier.h"

#include <algorithm>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "features/firmware_management/domain/events/firmware_management_events.h"
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/firmware_management/domain/services/firmware_main_preview_access.h"
#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"

namespace zv {

// The coroutine side of the notifier: reaches its private steps.
struct FirmwareUpdateNotifierAccess {
    static void apply(FirmwareUpdateNotifier& n, int run, const FirmwareUpdateEvent& e,
                      const FirmwareUpdateRequest& r) {
        n.apply(run, e, r);
    }
    static void fail(FirmwareUpdateNotifier& n, int run, const QString& text, const FirmwareUpdateRequest& r,
                     bool flashTimedOut) {
        n.fail(run, text, r, flashTimedOut);
    }
    static void finish(FirmwareUpdateNotifier& n, int run, const FirmwareUpdateRequest& r) {
        n.finish(run, r);
    }
};

namespace {

// Stream and request are taken by value so that the coroutine owns them; it may run on after start
// has returned and after the lambda that launched it is gone.
QCoro::Task<void> consume(QPointer<FirmwareUpdateNotifier> self, int run, FirmwareUpdateStream stream,
                          FirmwareUpdateRequest request) {
    std::optional<QString> failure;
    bool flashTimedOut = false;
    try {
        while (true) {
            auto next = stream.next();
            const std::optional<FirmwareUpdateEvent> event = co_await std::move(next);
            // The notifier may have been destroyed during the wait, so it is tested before each
            // use. Nobody is left to report to then, and the stream is cancelled.
            if (!self) {
                stream.cancel();
                co_return;
            }
            if (!event) break;
            FirmwareUpdateNotifierAccess::apply(*self, run, *event, request);
        }
    } catch (const std::exception& e) {
        failure = errorText(e);
        // The exception's type has to be read here, because only its text is kept after the catch
        // block.
        flashTimedOut = dynamic_cast<const FirmwareFlashTimeoutFailure*>(&e) != nullptr;
    }
    if (failure && self) FirmwareUpdateNotifierAccess::fail(*self, run, *failure, request, flashTimedOut);
    // The notifier is tested once more because fail runs listeners, which might destroy it. finish
    // comes last on success and failure alike.
    if (self) FirmwareUpdateNotifierAccess::finish(*self, run, request);
}

}  // namespace

FirmwareUpdateNotifier::~FirmwareUpdateNotifier() {
    // The write record and the clean-up callback are both keyed by this pointer, so they must be
    // withdrawn before it becomes invalid. The consumer coroutine notices the destruction by
    // itself when it next wakes.
    if (writes_) writes_->end(this);
    if (download_) download_->cancel();
    if (cleanup_) cleanup_->unregister(this);
}

void FirmwareUpdateNotifier::configure(EventBus& bus, const UpdateSensorFirmwareUseCase& sensor,
                                       const UpdateUvcFirmwareUseCase& uvc,
                                       FirmwareMainPreviewAccess* preview, AppCleanupRegistry* cleanup) {
    if (bus_) throw StateError(QStringLiteral("Firmware update notifier is already configured"));
    bus_ = &bus;
    sensor_ = &sensor;
    uvc_ = &uvc;
    preview_ = preview;
    cleanup_ = cleanup;
}

void FirmwareUpdateNotifier::reportWritesTo(FirmwareWritesInProgress& writes) {
    writes_ = &writes;
    // Every step of an update changes the state; the flash's beginning is known by then.
    listen(this, [this](const FirmwareUpdateState&, const FirmwareUpdateState&) { reportWrite(); });
    // Reports once immediately, so that an update already flashing when the registry is attached
    // is not missed until its next step.
    reportWrite();
}

void FirmwareUpdateNotifier::reportWrite() {
    if (!writes_) return;
    // A write counts only from the beginning of the flash until the run leaves its busy states,
    // and a test run never counts. Since this runs at every state change, begin is repeated for
    // the same key as progress advances.
    if (flashBegan_ && isBusy() && running_ && !running_->isTestMode) {
        writes_->begin(this, firmwareWriteCameraName(running_->camera));
    } else {
        writes_->end(this);
    }
}

void FirmwareUpdateNotifier::interruptForExit() {
    // An empty interrupter means there is no run to interrupt. It is emptied before it is called
    // below, so a second call finds nothing to do.
    if (!interrupt_) return;
    // finish reads this flag to tell an interrupted stream from one that simply ended.
    interrupted_ = true;
    // A download under way ends with the program; the exit clean-up takes its folder away.
    if (download_) download_->cancel();
    // The consumer wakes on the next turn and ends the update's hold on the main camera.
    std::exchange(interrupt_, {})();
}

void FirmwareUpdateNotifier::forgetInterruption() {
    interrupt_ = {};
    if (cleanup_) cleanup_->unregister(this);
}

void FirmwareUpdateNotifier::finish(int run, const FirmwareUpdateRequest& request) {
    // A cancelled run arrives here late with an old number. It must leave at once, or it would
    // remove the interrupter and clean-up registration of the run that followed it.
    if (run != run_) return;
    forgetInterruption();
    if (!interrupted_) return;
    interrupted_ = false;
    // If the interruption surfaced as an exception, fail has already set the error state and the
    // run is no longer busy. Only a stream that ended quietly still needs its failure reported.
    if (isBusy()) fail(run, kInterruptedMessage, request, false);
}

bool FirmwareUpdateNotifier::isBusy() const {
    const auto s = state().status;
    return s == FirmwareUpdateStatus::preparing || s == FirmwareUpdateStatus::downloading ||
           s == FirmwareUpdateStatus::updating;
}

void FirmwareUpdateNotifier::reset() {
    flashBegan_ = false;
    setState({});
}

void FirmwareUpdateNotifier::cancelDownload() {
    // Only a download can be cancelled; once the state has moved on to updating, this does
    // nothing.
    if (state().status != FirmwareUpdateStatus::downloading || !running_) return;
    // The new number disowns the consumer before the cancellation can make it report. If run 4 is
    // downloading, run_ becomes 5, later steps of run 4 are ignored, the failure below is reported
    // as 5, and the next start gets 6.
    ++run_;
    if (download_) download_->cancel();
    forgetInterruption();
    // A copy, because a listener that starts another update during fail would overwrite running_
    // while the request is still being read.
    const FirmwareUpdateRequest request = *running_;
    fail(run_, QStringLiteral("Firmware download cancelled"), request, false);
}

void FirmwareUpdateNotifier::start(const FirmwareUpdateRequest& request) {
    if (!bus_ || !sensor_ || !uvc_)
        throw StateError(QStringLiteral("Firmware update notifier has no use cases"));
    if (isBusy()) return;
    flashBegan_ = false;
    bus_->publish(std::make_shared<FirmwareUpdateStartedEvent>(
        request.camera.cameraName, request.kind, FirmwareManagementEvent::targetLabelOf(request),
        request.isTestMode));
    // Built from defaults, not from the present state, so the last run's message, progress, reset
    // failure and released camera do not carry over.
    FirmwareUpdateState busy;
    busy.status = FirmwareUpdateStatus::preparing;
    busy.isTestMode = request.isTestMode;
    setState(busy);

    FirmwareUpdateStream stream =
        request.kind == FirmwareKind::sensor ? (*sensor_)(request) : (*uvc_)(request);
    const int run = ++run_;
    running_ = request;
    // Kept so that the user's cancel, the program's exit and the destructor can all stop the
    // download.
    download_ = stream.downloadCancel();
    QPointer<FirmwareUpdateNotifier> self(this);
    interrupted_ = false;
    interrupt_ = stream.interrupter();
    if (cleanup_) {
        cleanup_->registerCallback(
            [self] {
                // The clean-up registry may call this after the notifier is gone, hence the
                // guarded pointer. Interrupting is a plain call, so the task handed back has
                // nothing left to wait for.
                if (self) self->interruptForExit();
                return []() -> QCoro::Task<> { co_return; }();
            },
            this, QStringLiteral("FirmwareUpdateNotifier"), std::nullopt,
            AppCleanupRegistry::Stage::interrupt);
    }
    if (!preview_) {
        consume(self, run, std::move(stream), request);
        return;
    }
    // The stream is moved into the work once; the run holds the section until the update ends.
    auto shared = std::make_shared<FirmwareUpdateStream>(std::move(stream));
    auto work = [self, run, shared, request]() -> QCoro::Task<void> {
        // The lambda only passes on consume's task and is no coroutine itself; as one, it would
        // read its captures after a suspension, when they may already be destroyed.
        return consume(self, run, std::move(*shared), request);
    };
    preview_->runExclusive(std::move(work));
}

void FirmwareUpdateNotifier::apply(int run, const FirmwareUpdateEvent& event,
                                   const FirmwareUpdateRequest& request) {
    if (run != run_) return;
    FirmwareUpdateState next = state();
    if (const auto* p = std::get_if<FirmwareUpdatePreparingEvent>(&event)) {
        next.status = FirmwareUpdateStatus::preparing;
        next.message = p->message;
        // The step texts are compared literally, so rewording them where they are produced would
        // stop the flash from being noticed here.
        if (p->message == QLatin1String("Reset UVC") ||
            p->message == QLatin1String("Cleaning Sensor FW ...")) {
            // Set before the setState at the end, because the write report runs from the state
            // listener and reads this flag.
            flashBegan_ = !request.isTestMode;
        }
        if (p->message == QLatin1String("Reset UVC")) next.cameraReleased = true;
    } else if (const auto* d = std::get_if<FirmwareUpdateDownloadingEvent>(&event)) {
        next.status = FirmwareUpdateStatus::downloading;
        next.message.clear();
        // 512 of 2048 bytes gives 25, and 3000 of 2048 would give 146 but is clamped to 100. An
        // unknown size gives -1. Multiplying first keeps the integer division from yielding 0
        // until the end.
        next.progress =
            d->total > 0 ? static_cast<int>(std::clamp<qint64>(d->received * 100 / d->total, 0, 100)) : -1;
    } else if (const auto* u = std::get_if<FirmwareUpdatingEvent>(&event)) {
        next.status = FirmwareUpdateStatus::updating;
        next.message.clear();
        next.progress = std::clamp(u->progress, 0, 100);
        if (!request.isTestMode && request.kind == FirmwareKind::uvc) flashBegan_ = true;
    } else {
        // What remains must be the completed event; a new event type without its own branch would
        // land here and make std::get throw.
        next.status = FirmwareUpdateStatus::success;
        next.message.clear();
        next.uvcResetFailure = std::get<FirmwareUpdateCompletedEvent>(event).uvcResetFailure;
        // The state changes before the event is published, so subscribers on the bus already find
        // the notifier no longer busy.
        setState(next);
        bus_->publish(std::make_shared<FirmwareUpdateSucceededEvent>(
            request.camera.cameraName, request.kind, FirmwareManagementEvent::targetLabelOf(request),
            request.isTestMode, next.uvcResetFailure));
        return;
    }
    setState(next);
}

void FirmwareUpdateNotifier::fail(int run, const QString& text, const FirmwareUpdateRequest& request,
                                  bool flashTimedOut) {
    if (run != run_) return;
    // A timeout in a test run does not count as a silent camera, so it neither marks the camera
    // released nor clears the selection.
    const bool silentCamera = flashTimedOut && !request.isTestMode;
    // Starting from the present state keeps the test mode, the last progress and a release that
    // was already marked.
    FirmwareUpdateState next = state();
    next.status = FirmwareUpdateStatus::error;
    next.message = text;
    // A flash that began and failed leaves the camera as the SDK left it.
    if (flashBegan_ || silentCamera) next.cameraReleased = true;
    setState(next);
    // A camera silent in the middle of a flash is let go now, not only when the dialog closes: its
    // session (and the SDK's wait for the flash) must not outlast the update. The release queues
    // behind the update's own hold on the main camera, which ends right after this.
    if (silentCamera && preview_) preview_->clearSelection();
    bus_->publish(std::make_shared<FirmwareUpdateFailedEvent>(request.camera.cameraName, request.kind,
                                                              FirmwareManagementEvent::targetLabelOf(request),
                                                              request.isTestMode, text));
}

}  // namespace zv
