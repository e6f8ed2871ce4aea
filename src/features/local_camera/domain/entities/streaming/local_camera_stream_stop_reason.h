/*
 * Lists the reasons for ending a camera stream and declares their short and qualified text forms,
 * which must follow the enumerators.
 */
#pragma once

#include <QString>

namespace zv {

enum class LocalCameraStreamStopReason {
    userRequested,
    targetChanged,
    sessionReleased,
    deviceDisconnected,
    workerFatalError,
    formatChanged,
    startFailed,
};

QString memberName(LocalCameraStreamStopReason reason);
// "LocalCameraStreamStopReason.userRequested"
QString textForm(LocalCameraStreamStopReason reason);

}  // namespace zv
