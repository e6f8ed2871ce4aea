/*
 * Flashes sensor images one after another until one succeeds, and reports the progress of all
 * attempts on a single stream. The public method returns that stream at once while a detached
 * coroutine feeds it. Service and coroutine share the slot for the successful path, and a weak
 * reference tells the coroutine when the service has gone.
 */
#include "features/recondition_tool/data/services/sensor_firmware_flash_service.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"

namespace zv {

namespace {

const QString kFlashServiceTag = QStringLiteral("SensorFirmwareFlashService");

// Takes everything by value or shared pointer because no one awaits it and it can outlive the call
// that started it.
QCoro::Task<> flashCandidates(QuorbelDeviceDatasource* gateway, std::weak_ptr<const bool> serviceAlive,
                              QStringList paths, ZnCameraHandle handle,
                              std::shared_ptr<std::optional<QString>> last, EventStream<int> out) {
    std::exception_ptr lastError;
    for (int i = 0; i < paths.size(); ++i) {
        // A listener that gave up (a silent flash) has closed the camera: no further attempt.
        if (out.isCancelled()) co_return;
        // Every attempt after the first follows a wait, long enough for the service to have gone.
        if (serviceAlive.expired()) {
            out.addError(StateError(QStringLiteral("The sensor firmware flash service is gone")));
            co_return;
        }
        const QString& path = paths.at(i);  // paths lives in this frame, unchanged
        devLogInfo(QStringLiteral("Flashing sensor firmware attempt ") + QString::number(i + 1) +
                       QLatin1Char('/') + QString::number(paths.size()) + QStringLiteral(": ") + path,
                   kFlashServiceTag);
        try {
            EventStream<int> flash = gateway->flashSensorFirmware(handle, path);
            while (true) {
                auto next = flash.next();
                // An empty value marks the end of an attempt that succeeded; a failed one throws
                // here and moves on to the next path.
                const std::optional<int> value = co_await next;
                if (!value) break;
                out.add(*value);
            }
            *last = path;
            // Closed only after the path is recorded, so a listener that reacts to the end can
            // already read it.
            out.close();
            co_return;
        } catch (...) {
            lastError = std::current_exception();
            devLogWarning(QStringLiteral("Flashing failed on path ") + path +
                              QStringLiteral(", trying next if available: ") + errorText(lastError),
                          kFlashServiceTag);
        }
    }
    // Reached only when every attempt threw. The list is known not to be empty, so lastError is
    // set.
    out.addError(lastError);
}

}  // namespace

SensorFirmwareFlashService::SensorFirmwareFlashService(QuorbelDeviceDatasource& gateway)
    : gateway_(gateway) {}

EventStream<int> SensorFirmwareFlashService::flashWithFallback(QStringList candidatePaths,
                                                               ZnCameraHandle handle) {
    EventStream<int> out;
    if (candidatePaths.isEmpty()) {
        out.addError(ReconditionDeviceException(QStringLiteral("No sensor firmware path candidates")));
        return out;
    }
    // Cleared before the start: a run that fails must not leave the path of an earlier one behind.
    last_->reset();
    flashCandidates(&gateway_, alive_, std::move(candidatePaths), handle, last_, out);
    return out;
}

}  // namespace zv
