/*
 * Turns stop reasons into text: memberName gives the bare enumerator name and textForm puts the
 * type name in front of it.
 */
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"

namespace zv {

QString memberName(LocalCameraStreamStopReason reason) {
    // There is no default branch, so a compiler with switch warnings on can point out an
    // enumerator that was added without a name.
    switch (reason) {
        case LocalCameraStreamStopReason::userRequested:
            return QStringLiteral("userRequested");
        case LocalCameraStreamStopReason::targetChanged:
            return QStringLiteral("targetChanged");
        case LocalCameraStreamStopReason::sessionReleased:
            return QStringLiteral("sessionReleased");
        case LocalCameraStreamStopReason::deviceDisconnected:
            return QStringLiteral("deviceDisconnected");
        case LocalCameraStreamStopReason::workerFatalError:
            return QStringLiteral("workerFatalError");
        case LocalCameraStreamStopReason::formatChanged:
            return QStringLiteral("formatChanged");
        case LocalCameraStreamStopReason::startFailed:
            return QStringLiteral("startFailed");
    }
    // Reached only by a value outside the enumerators; textForm then returns just its prefix.
    return {};
}

QString textForm(LocalCameraStreamStopReason reason) {
    return QStringLiteral("LocalCameraStreamStopReason.") + memberName(reason);
}

}  // namespace zv
