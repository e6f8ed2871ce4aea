#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/local_camera/domain/entities/device_type.h"

namespace zv {

class DeviceRepository;
class EventBus;
namespace recondition {
class FirmwareRepository;
}
using ReconditionFirmwareRepository = recondition::FirmwareRepository;

// Shown when a phase would otherwise have to guess which camera to write.
extern const char* const kReconditionOneDeviceAtATime;

// Writes the bridge firmware of the chosen series. Reports only through events; never throws. A flash
// silent for the step limit is given up: its camera is closed and released, and the phase fails
// with FirmwareFlashTimeoutFailure's text.
class StartUsbFirmwareUpdateUseCase {
public:
    // Releases the camera the main preview holds, so it is never flashed under the preview.
    using ReleaseMainCamera = std::function<QCoro::Task<>()>;
    StartUsbFirmwareUpdateUseCase(ReconditionFirmwareRepository& repository, EventBus& bus,
                                  ReleaseMainCamera releaseMainCamera = {},
                                  FirmwareFlashStepLimit stepLimit = {});
    QCoro::Task<> operator()(DeviceType type, CameraSeries series) const;

private:
    ReconditionFirmwareRepository& repository_;
    EventBus* bus_;
    ReleaseMainCamera releaseMainCamera_;
    FirmwareFlashStepLimit stepLimit_;
};

// Optionally pre-flashes the sensor board, then writes the final sensor image; each flash has the
// step limit of the USB phase.
class StartSensorFirmwareUpdateUseCase {
public:
    static constexpr int kAfterPreFlashMs = 2000;
    StartSensorFirmwareUpdateUseCase(ReconditionFirmwareRepository& repository, EventBus& bus,
                                     int afterPreFlashMs = kAfterPreFlashMs,
                                     FirmwareFlashStepLimit stepLimit = {});
    QCoro::Task<> operator()(DeviceType type, CameraSeries series) const;

private:
    ReconditionFirmwareRepository& repository_;
    EventBus* bus_;
    int afterPreFlashMs_;
    FirmwareFlashStepLimit stepLimit_;
};

struct ReconnectTiming {
    int firstWaitMs = 2000;
    int betweenAttemptsMs = 1000;
    int attempts = 30;
};

// Scans until one of the maker's cameras is back after its bridge was rewritten.
class ReconnectDeviceUseCase {
public:
    using Timing = ReconnectTiming;
    ReconnectDeviceUseCase(DeviceRepository& devices, ReconditionFirmwareRepository& firmware, EventBus& bus,
                           Timing timing = Timing());
    QCoro::Task<> operator()() const;

private:
    DeviceRepository& devices_;
    ReconditionFirmwareRepository& firmware_;
    EventBus* bus_;
    Timing timing_;
};

}  // namespace zv
