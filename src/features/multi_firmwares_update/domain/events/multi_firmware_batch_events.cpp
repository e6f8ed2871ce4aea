/*
 * Renders batch events as text: the path comes from a visit over the variant, the rest from
 * testing one alternative after another.
 */
#include "features/multi_firmwares_update/domain/events/multi_firmware_batch_events.h"

#include "core/errors/app_errors.h"

namespace zv {

// A null pointer gives an empty text, so an event without an error can be described too.
QString MultiFirmwareTaskFailedEvent::errorText() const { return error ? zv::errorText(error) : QString(); }

// The generic lambda compiles only while every alternative has a devicePath, so a new event type
// needs one even if it stays empty.
QString multiFirmwareBatchEventDevicePath(const MultiFirmwareBatchEvent& event) {
    return std::visit([](const auto& e) { return e.devicePath; }, event);
}

QString describeMultiFirmwareBatchEvent(const MultiFirmwareBatchEvent& event) {
    const QString path = multiFirmwareBatchEventDevicePath(event);
    if (const auto* e = std::get_if<MultiFirmwareTaskStartedEvent>(&event)) {
        return QStringLiteral("Started(%1,%2)").arg(path, firmwareKindWire(e->task.kind));
    }
    if (const auto* e = std::get_if<MultiFirmwareTaskMessageEvent>(&event)) {
        return QStringLiteral("Message(%1,%2)").arg(path, e->message);
    }
    if (const auto* e = std::get_if<MultiFirmwareTaskProgressEvent>(&event)) {
        return QStringLiteral("Progress(%1,%2)").arg(path).arg(e->progress);
    }
    if (const auto* e = std::get_if<MultiFirmwareTaskCompletedEvent>(&event)) {
        // The flash itself succeeded, so the event still reads as Completed and only adds the
        // reset's error.
        if (!e->uvcResetFailure.isEmpty()) {
            return QStringLiteral("Completed(%1,%2,UVC reset failed: %3)")
                .arg(path, firmwareKindWire(e->task.kind), e->uvcResetFailure);
        }
        return QStringLiteral("Completed(%1,%2)").arg(path, firmwareKindWire(e->task.kind));
    }
    if (const auto* e = std::get_if<MultiFirmwareTaskFailedEvent>(&event)) {
        return QStringLiteral("Failed(%1,%2)").arg(path, e->errorText());
    }
    // Whatever matches no test above ends here; a new alternative without its own branch would
    // read as the end of the batch.
    return QStringLiteral("BatchCompleted");
}

}  // namespace zv
