/*
 * Models the recondition flow as a closed set of plain value types, one per step, joined in a
 * std::variant so that exactly one step holds at a time. Each step carries just the data that is
 * meaningful during it. The defaulted comparisons make two states equal when they are the same
 * alternative with equal members. ReconditionIdle is the first alternative, so a
 * default-constructed ReconditionState is idle.
 */
#pragma once

#include <variant>

#include <QString>

#include "features/local_camera/domain/entities/device_type.h"

namespace zv {

struct ReconditionIdle {
    friend bool operator==(const ReconditionIdle&, const ReconditionIdle&) = default;
};
// The device and the series are held separately: the series is the selected one, and the selector
// works out the series implied by the device on its own.
struct ReconditionReady {
    DetectedDevice device;
    CameraSeries series = CameraSeries::hzc;
    friend bool operator==(const ReconditionReady&, const ReconditionReady&) = default;
};
struct ReconditionUsbUpdating {
    DetectedDevice device;
    CameraSeries series = CameraSeries::hzc;
    // Percent, shown as a number with "%" on the button. It takes part in the comparison, so 41
    // and 42 are different states.
    int progress = 0;
    friend bool operator==(const ReconditionUsbUpdating&, const ReconditionUsbUpdating&) = default;
};
// No device is held while it is being unplugged; the series is what carries over.
struct ReconditionWaitingRemovingDevice {
    CameraSeries series = CameraSeries::hzc;
    friend bool operator==(const ReconditionWaitingRemovingDevice&,
                           const ReconditionWaitingRemovingDevice&) = default;
};
struct ReconditionWaitingReconnection {
    CameraSeries series = CameraSeries::hzc;
    friend bool operator==(const ReconditionWaitingReconnection&,
                           const ReconditionWaitingReconnection&) = default;
};
struct ReconditionCheckingSensor {
    DetectedDevice device;
    CameraSeries series = CameraSeries::hzc;
    friend bool operator==(const ReconditionCheckingSensor&, const ReconditionCheckingSensor&) = default;
};
struct ReconditionSensorUpdating {
    DetectedDevice device;
    CameraSeries series = CameraSeries::hzc;
    // Percent as well, but 0 has its own meaning on the button: it reads "Cleaning Sensor..."
    // instead of "0%".
    int progress = 0;
    friend bool operator==(const ReconditionSensorUpdating&, const ReconditionSensorUpdating&) = default;
};
struct ReconditionSuccess {
    friend bool operator==(const ReconditionSuccess&, const ReconditionSuccess&) = default;
};
struct ReconditionFailure {
    QString errorMessage;
    friend bool operator==(const ReconditionFailure&, const ReconditionFailure&) = default;
};

using ReconditionState =
    std::variant<ReconditionIdle, ReconditionReady, ReconditionUsbUpdating, ReconditionWaitingRemovingDevice,
                 ReconditionWaitingReconnection, ReconditionCheckingSensor, ReconditionSensorUpdating,
                 ReconditionSuccess, ReconditionFailure>;

// The states in which the screen cannot be closed.
bool isReconditionBusy(const ReconditionState& state);
// "ReconditionReady(device: DeviceType.fx3, series: CameraSeries.hza)" and the like, for log lines.
QString reconditionStateText(const ReconditionState& state);

}  // namespace zv
