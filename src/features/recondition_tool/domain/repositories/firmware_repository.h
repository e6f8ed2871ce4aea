#pragma once

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"
#include "features/local_camera/domain/entities/device_type.h"

namespace zv::recondition {

// The recondition tool's firmware operations. Each is a stream of progress percentages that ends
// on success and ends with the error on failure.
class FirmwareRepository {
public:
    virtual ~FirmwareRepository() = default;
    // A working maker camera: program-mode flash of the bridge image.
    virtual EventStream<int> updateUsbFirmware(CameraSeries series) = 0;
    // An FX3 boot loader: the programmer into RAM (0-50), then the bridge image (50-100).
    virtual EventStream<int> updateFx3Device(CameraSeries series) = 0;
    virtual EventStream<int> updateFx3ProgrammerDevice(CameraSeries series) = 0;
    virtual EventStream<int> updateSd3Device(CameraSeries series) = 0;
    // Tries the pre-flash images in turn; which one took tells the sensor board's MCU.
    virtual EventStream<int> preFlashSensorFirmware(CameraSeries series) = 0;
    virtual EventStream<int> updateQuorbelUsbCameraSensorFirmwareAutoPath(CameraSeries series) = 0;
    // How many of the devices the SDK lists now answer as the maker's cameras.
    virtual QCoro::Task<int> listedMakerCameraCount() = 0;
};

}  // namespace zv::recondition
