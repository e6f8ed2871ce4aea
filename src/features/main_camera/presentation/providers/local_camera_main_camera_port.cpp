/*
 * Adapts the camera information notifier to the narrow port of the start-up dialogs, passing on
 * its state, its change signal and its selections without keeping any state of its own.
 */
#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"

#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

CameraInformationMainCameraPort::CameraInformationMainCameraPort(CameraInformationNotifier& camera)
    : camera_(camera) {
    connect(&camera_, &NotifierBase::changed, this, [this] { emit mainCameraStateChanged(); });
}

MainCameraState CameraInformationMainCameraPort::mainCameraState() const { return camera_.state(); }

QCoro::Task<void> CameraInformationMainCameraPort::selectCamera(QString id) {
    // The notifier takes the id by reference; the by-value parameter lives in this coroutine until
    // the selection has finished.
    auto selecting = camera_.selectCamera(id);
    co_await std::move(selecting);
}

std::unique_ptr<LocalCameraMainCameraPort> createLocalCameraMainCameraPort(ProviderContainer& container) {
    return std::make_unique<CameraInformationMainCameraPort>(
        container.read(cameraInformationNotifierProvider));
}

}  // namespace zv
