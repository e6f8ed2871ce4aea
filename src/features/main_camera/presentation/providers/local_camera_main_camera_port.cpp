#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"

#include <utility>

#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

CameraInformationMainCameraPort::CameraInformationMainCameraPort(
    std::shared_ptr<CameraInformationNotifier> camera)
    : camera_(std::move(camera)) {
    connect(camera_.get(), &NotifierBase::changed, this, [this] { emit mainCameraStateChanged(); });
}

MainCameraState CameraInformationMainCameraPort::mainCameraState() const { return camera_->state(); }

QCoro::Task<void> CameraInformationMainCameraPort::selectCamera(QString id) {
    auto camera = camera_;
    auto selecting = camera->selectCamera(id);
    co_await std::move(selecting);
}

std::shared_ptr<LocalCameraMainCameraPort> createLocalCameraMainCameraPort(ProviderContainer& container) {
    return std::make_shared<CameraInformationMainCameraPort>(
        container.readShared(cameraInformationNotifierProvider));
}

}  // namespace zv
