/*
 * Runs the three steps of a recondition as coroutines: writing the USB bridge, waiting for the
 * camera to come back, and writing the sensor. The use case objects merely hold dependencies and
 * settings and hand them to free coroutines, which report through the event bus. Failures of the
 * device work are caught and published as text, so a caller learns the outcome from the events and
 * not from the task. The USB phase and the reconnect wait both refuse to go on when more than one
 * camera is listed, because the flash operations are told a series and not a particular device.
 */
#include "features/recondition_tool/domain/usecases/recondition_phase_usecases.h"

#include <exception>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/recondition_tool/domain/events/recondition_events.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/repositories/device_repository.h"
#include "features/recondition_tool/domain/repositories/firmware_repository.h"

namespace zv {

// Shared by the USB phase and the reconnect wait, so both refuse with the same sentence.
const char* const kReconditionOneDeviceAtATime =
    "More than one device is connected. Please connect one camera at a time for reconditioning.";

namespace {

const QString kUsbPhaseTag = QStringLiteral("StartUsbFirmwareUpdateUseCase");
const QString kSensorPhaseTag = QStringLiteral("StartSensorFirmwareUpdateUseCase");
const QString kReconnectTag = QStringLiteral("DeviceReconnect");

// The event is created at this point, so its default timestamp is the time of publishing. The
// shared pointer lets it outlive the coroutine that sent it.
template <class E, class... Args>
void publish(EventBus* bus, Args&&... args) {
    bus->publish(std::make_shared<E>(std::forward<Args>(args)...));
}

// Picks the write operation from the device type. Whatever is neither a maker camera, an FX3 nor
// its programmer takes the SD3 path, so a new device type needs its own case before the default.
EventStream<int> usbOperation(ReconditionFirmwareRepository& repository, DeviceType type,
                              CameraSeries series) {
    if (DeviceTypeX::isQuorbelCamera(type)) return repository.updateUsbFirmware(series);
    switch (type) {
        case DeviceType::fx3:
            return repository.updateFx3Device(series);
        case DeviceType::fx3Programmer:
            return repository.updateFx3ProgrammerDevice(series);
        default:
            return repository.updateSd3Device(series);
    }
}

// Every value of the stream through onValue; rethrows the stream's error. A stream silent for the
// step limit ends with FirmwareFlashTimeoutFailure and is cancelled, which closes and releases the
// camera its session service opened.
template <class F>
QCoro::Task<> forEachProgress(EventStream<int> stream, int stepLimitMs, F onValue) {
    EventStream<int> limited = limitFlashSteps(std::move(stream), stepLimitMs);
    while (true) {
        auto next = limited.next();
        // An empty value marks a normal end of the stream, while an error is thrown from this
        // await and leaves the loop for the phase's catch block.
        const std::optional<int> value = co_await next;
        if (!value) break;
        onValue(*value);
    }
}

// Takes pointers and copies, not the use case itself, so the task keeps working if that object
// goes away. The repository and the bus must outlive the task.
QCoro::Task<> runUsbPhase(ReconditionFirmwareRepository* repository, EventBus* bus,
                          StartUsbFirmwareUpdateUseCase::ReleaseMainCamera release,
                          FirmwareFlashStepLimit limit, DeviceType type, CameraSeries series) {
    publish<UsbPhaseStartedEvent>(bus);
    try {
        // An empty function means there is nothing to release. Otherwise the release is awaited to
        // its end before counting and flashing, so the preview no longer holds the camera when the
        // write begins; if it throws, the phase fails with nothing written.
        if (release) {
            auto releasing = release();
            co_await std::move(releasing);
            devLogInfo(QStringLiteral("Main camera selection cleared before the USB firmware phase"),
                       kUsbPhaseTag);
        }
        // The one device to write must be unambiguous: a camera alone, a boot loader with no camera.
        auto counting = repository->listedMakerCameraCount();
        const int cameras = co_await std::move(counting);
        // With a maker camera as target, a count of 2 is refused and 1 passes. With a boot loader
        // as target, a count of 1 is already refused, since that camera is a second device.
        const int allowed = DeviceTypeX::isQuorbelCamera(type) ? 1 : 0;
        if (cameras > allowed)
            throw ReconditionDeviceException(QString::fromUtf8(kReconditionOneDeviceAtATime));
        // Created after the count has passed, so a refused phase never asks the repository for a
        // flash.
        EventStream<int> stream = usbOperation(*repository, type, series);
        auto progress = forEachProgress(stream, limit.ms, [bus](int value) {
            devLogInfo(
                QStringLiteral("USB firmware update progress: ") + QString::number(value) + QLatin1Char('%'),
                kUsbPhaseTag);
            publish<UsbPhaseProgressEvent>(bus, value);
        });
        co_await std::move(progress);
    } catch (...) {
        // A failed release, a failed count, a refusal, a flash error and a step timeout all arrive
        // here and end as one failed event. The early return keeps the completed event from
        // following it.
        const QString text = errorText(std::current_exception());
        devLogError(QStringLiteral("Firmware update failed"), kUsbPhaseTag, text);
        publish<UsbPhaseFailedEvent>(bus, text);
        co_return;
    }
    // A boot loader sets the flag that the device has to be removed; a camera flashed in program
    // mode does not.
    publish<UsbPhaseCompletedEvent>(bus, DeviceTypeX::isBootloaderDevice(type));
}

// Writes the sensor image, after a pre-flash where the series needs one. Both writes share one
// catch block, so a failed pre-flash also prevents the final image from being written.
QCoro::Task<> runSensorPhase(ReconditionFirmwareRepository* repository, EventBus* bus, int afterPreFlashMs,
                             FirmwareFlashStepLimit limit, DeviceType type, CameraSeries series) {
    // Checked before the started event, so for a wrong device type listeners get a failure with no
    // start before it.
    if (!DeviceTypeX::isQuorbelCamera(type)) {
        publish<SensorPhaseFailedEvent>(
            bus, QStringLiteral("Not a Quorbel camera: ") + DeviceTypeX::textForm(type));
        co_return;
    }
    publish<SensorPhaseStartedEvent>(bus);
    const bool needPreFlash = CameraSeriesX::needsSensorPreFlash(series);
    devLogInfo(
        QStringLiteral("needPreFlash: ") + (needPreFlash ? QStringLiteral("true") : QStringLiteral("false")),
        kSensorPhaseTag);
    try {
        if (needPreFlash) {
            EventStream<int> preFlashStream = repository->preFlashSensorFirmware(series);
            auto preFlash = forEachProgress(preFlashStream, limit.ms, [bus](int value) {
                devLogInfo(QStringLiteral("Pre-flash progress: ") + QString::number(value) + QLatin1Char('%'),
                           kSensorPhaseTag);
                // Uses the same event type as the final image below, so a listener can see the
                // percentage climb twice in one phase.
                publish<SensorPhaseProgressEvent>(bus, value);
            });
            co_await std::move(preFlash);
            devLogInfo(QStringLiteral("Pre-flash completed"), kSensorPhaseTag);
            // Waits between the two writes, and just after a pre-flash that succeeded; a failed
            // one jumps to the catch block without waiting.
            auto settle = delay(afterPreFlashMs);
            co_await std::move(settle);
        }
        devLogInfo(QStringLiteral("Updating sensor firmware"), kSensorPhaseTag);
        // Requested after the pre-flash and its wait are over, so the two streams never run side
        // by side.
        EventStream<int> flashStream = repository->updateQuorbelUsbCameraSensorFirmwareAutoPath(series);
        auto flash = forEachProgress(flashStream, limit.ms, [bus](int value) {
            devLogInfo(
                QStringLiteral("Sensor firmware progress: ") + QString::number(value) + QLatin1Char('%'),
                kSensorPhaseTag);
            publish<SensorPhaseProgressEvent>(bus, value);
        });
        co_await std::move(flash);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        devLogError(QStringLiteral("Sensor firmware update failed: ") + text, kSensorPhaseTag, text);
        publish<SensorPhaseFailedEvent>(bus, text);
        co_return;
    }
    publish<SensorPhaseCompletedEvent>(bus);
}

// Scans until a maker camera appears or the attempts run out, and publishes one detected or one
// failed event. With a first wait of 1000 ms, 500 ms between attempts and 3 attempts, the scans
// start after about 1000, 1500 and 2000 ms, plus the time the scans themselves take.
QCoro::Task<> runReconnect(DeviceRepository* devices, ReconditionFirmwareRepository* firmware, EventBus* bus,
                           ReconnectDeviceUseCase::Timing timing) {
    auto first = delay(timing.firstWaitMs);
    co_await std::move(first);
    std::optional<DeviceType> lastSeen;
    for (int attempt = 1; attempt <= timing.attempts; ++attempt) {
        // The pause comes before a retry and not after a scan, so the last failed attempt leads to
        // the message without another wait.
        if (attempt > 1) {
            auto pause = delay(timing.betweenAttemptsMs);
            co_await std::move(pause);
        }
        // Declared inside the loop so that a scan that throws leaves it empty instead of keeping
        // the device of an earlier attempt.
        std::optional<DetectedDevice> found;
        try {
            auto scanning = devices->scan();
            found = co_await std::move(scanning);
        } catch (...) {
            // Any failed scan is a failed attempt: the wait must end in one of its two messages.
            devLogWarning(QStringLiteral("ReconnectDeviceUseCase: scan failed on attempt ") +
                              QString::number(attempt) + QStringLiteral(" — ") +
                              errorText(std::current_exception()),
                          kReconnectTag);
        }
        // Overwritten on each attempt, also with nothing, so the closing message reflects the last
        // scan. If attempt 2 of 3 sees an SD3 and attempt 3 sees nothing, the text is the "No
        // Quorbel camera" one.
        lastSeen = found ? std::optional<DeviceType>(found->deviceType) : std::nullopt;
        if (found && DeviceTypeX::isQuorbelCamera(found->deviceType)) {
            // A detection counts only when it is the one camera on the bus: the sensor phase writes
            // whichever maker camera the SDK lists first.
            int cameras = 1;
            try {
                auto counting = firmware->listedMakerCameraCount();
                cameras = co_await std::move(counting);
            } catch (...) {
                cameras = 1;  // the scan itself just saw the camera; a failed count is not a second one
            }
            // Ends the wait at once instead of trying again, so the remaining attempts are not
            // used even if the extra camera is unplugged meanwhile.
            if (cameras > 1) {
                const QString message = QString::fromUtf8(kReconditionOneDeviceAtATime);
                devLogWarning(QStringLiteral("ReconnectDeviceUseCase: ") + message, kReconnectTag);
                publish<ReconnectionFailedEvent>(bus, message);
                co_return;
            }
            devLogInfo(QStringLiteral("ReconnectDeviceUseCase: reconnected as ") +
                           DeviceTypeX::textForm(found->deviceType) + QStringLiteral(" on attempt ") +
                           QString::number(attempt),
                       kReconnectTag);
            // The event gets its own copy of the device, and the return skips the failure message
            // after the loop.
            publish<ReconnectionDetectedEvent>(bus, *found);
            co_return;
        }
        devLogInfo(QStringLiteral("ReconnectDeviceUseCase: attempt ") + QString::number(attempt) +
                       QLatin1Char('/') + QString::number(timing.attempts) + QStringLiteral(" — device=") +
                       (found ? DeviceTypeX::textForm(found->deviceType) : QStringLiteral("none")) +
                       QStringLiteral(", waiting…"),
                   kReconnectTag);
    }
    // An SD3 boot loader seen last means the device is on the bus but did not start as a camera,
    // hence the hint about the switch. An empty value compares unequal to it, so a last attempt
    // that found nothing, or zero attempts, gives the second text.
    const QString message =
        lastSeen == DeviceType::sd3
            ? QStringLiteral(
                  "UVC Firmware update completed, but camera switch is incorrect. Please check the camera "
                  "switch and try again.")
            : QStringLiteral("No Quorbel camera detected after ") + QString::number(timing.attempts) +
                  QStringLiteral(" attempts");
    devLogWarning(QStringLiteral("ReconnectDeviceUseCase: ") + message, kReconnectTag);
    publish<ReconnectionFailedEvent>(bus, message);
}

}  // namespace

// Keeps a reference to the repository and a pointer to the bus without owning them. The release
// function may be empty.
StartUsbFirmwareUpdateUseCase::StartUsbFirmwareUpdateUseCase(ReconditionFirmwareRepository& repository,
                                                             EventBus& bus,
                                                             ReleaseMainCamera releaseMainCamera,
                                                             FirmwareFlashStepLimit stepLimit)
    : repository_(repository),
      bus_(&bus),
      releaseMainCamera_(std::move(releaseMainCamera)),
      stepLimit_(stepLimit) {}

// Not a coroutine itself: it copies the settings into the parameters of runUsbPhase and returns
// that task, so the task holds no pointer to this object.
QCoro::Task<> StartUsbFirmwareUpdateUseCase::operator()(DeviceType type, CameraSeries series) const {
    return runUsbPhase(&repository_, bus_, releaseMainCamera_, stepLimit_, type, series);
}

// The wait after the pre-flash and the step limit are fixed here for all later runs of this
// object.
StartSensorFirmwareUpdateUseCase::StartSensorFirmwareUpdateUseCase(ReconditionFirmwareRepository& repository,
                                                                   EventBus& bus, int afterPreFlashMs,
                                                                   FirmwareFlashStepLimit stepLimit)
    : repository_(repository), bus_(&bus), afterPreFlashMs_(afterPreFlashMs), stepLimit_(stepLimit) {}

// The caller passes the type and the series of the detected camera; the type is checked again
// inside the phase, while the series decides whether a pre-flash runs.
QCoro::Task<> StartSensorFirmwareUpdateUseCase::operator()(DeviceType type, CameraSeries series) const {
    return runSensorPhase(&repository_, bus_, afterPreFlashMs_, stepLimit_, type, series);
}

// Needs both repositories: one finds the device, the other counts the cameras so that a detection
// can be confirmed as the sole one.
ReconnectDeviceUseCase::ReconnectDeviceUseCase(DeviceRepository& devices,
                                               ReconditionFirmwareRepository& firmware, EventBus& bus,
                                               Timing timing)
    : devices_(devices), firmware_(firmware), bus_(&bus), timing_(timing) {}

// Passes the timing by value, so each call starts with a full set of attempts and calls share no
// counter.
QCoro::Task<> ReconnectDeviceUseCase::operator()() const {
    return runReconnect(&devices_, &firmware_, bus_, timing_);
}

}  // namespace zv
