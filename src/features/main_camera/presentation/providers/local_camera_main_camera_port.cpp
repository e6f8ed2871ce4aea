#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"

#include "core/errors/app_errors.h"

namespace zv {

QCoro::Task<void> UnconnectedLocalCameraMainCameraPort::selectCamera(QString) {
    throw StateError(QStringLiteral("No main camera selection is connected"));
    co_return;
}

}  // namespace zv
