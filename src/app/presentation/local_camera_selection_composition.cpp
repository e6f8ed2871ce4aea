#include "app/presentation/local_camera_selection_composition.h"

#include <memory>

#include "app/windowing/presentation/widgets/custom_title_bar.h"
#include "core/di/provider_container.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/local_camera_main_camera_port.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"

namespace zv {

namespace {

class CameraInformationMainCameraPort final : public LocalCameraMainCameraPort {
public:
    explicit CameraInformationMainCameraPort(std::shared_ptr<CameraInformationNotifier> camera)
        : camera_(std::move(camera)) {
        connect(camera_.get(), &NotifierBase::changed, this, [this] { emit mainCameraStateChanged(); });
    }

    MainCameraState mainCameraState() const override { return camera_->state(); }

    QCoro::Task<void> selectCamera(QString id) override {
        auto camera = camera_;
        auto selecting = camera->selectCamera(id);
        co_await std::move(selecting);
    }

private:
    std::shared_ptr<CameraInformationNotifier> camera_;
};

}  // namespace

void composeLocalCameraSelection(ProviderContainer& container) {
    container.overrideFactory<LocalCameraMainCameraPort>(
        localCameraMainCameraPortProvider, [](ProviderContainer& c) {
            return std::make_shared<CameraInformationMainCameraPort>(
                c.readShared(cameraInformationNotifierProvider));
        });
    container.overrideFactory<const LocalCameraDialogTitleBarFactory>(
        localCameraDialogTitleBarFactoryProvider, [](ProviderContainer& c) {
            return std::make_shared<const LocalCameraDialogTitleBarFactory>(
                LocalCameraDialogTitleBarFactory{[&c](bool trailingSpacer, QWidget* parent) -> QWidget* {
                    return new DialogTitleBar(c, trailingSpacer, parent);
                }});
        });
}

}  // namespace zv
