/*
 * Connects the recondition tool to the firmware panel and the main camera through two container
 * overrides. One supplies a factory that builds the recondition page on request, the other a
 * release callback that clears the main camera selection through its notifier.
 */
#include "app/workspace/recondition_composition.h"

#include <memory>

#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/presentation/providers/recondition_tool_page_slot.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/recondition_tool/di/recondition_providers.h"
#include "features/recondition_tool/presentation/widgets/recondition_auto_scan_page.h"

namespace zv {

namespace {

// The coroutine keeps only the raw pointer while suspended, so the notifier must stay alive until
// the clearing has finished.
QCoro::Task<> clearMainCamera(CameraInformationNotifier* notifier) {
    devLogInfo(QStringLiteral("Clearing the main camera selection before reconditioning"),
               QStringLiteral("ReconditionComposition"));
    auto clearing = notifier->clearSelection();
    co_await std::move(clearing);
}

}  // namespace

void composeRecondition(ProviderContainer& container) {
    container.overrideFactory<ReconditionToolPageFactory>(
        reconditionToolPageFactoryProvider, [](ProviderContainer& c) {
            auto factory = std::make_unique<ReconditionToolPageFactory>();
            ProviderContainer* owner = &c;
            // The page is built when create is called, not when the factory is made, so the
            // container behind owner must still exist then.
            factory->create = [owner](QWidget* parent) -> QWidget* {
                return new ReconditionAutoScanPage(*owner, parent);
            };
            return factory;
        });
    // The camera notifier is read while the release is made, so the container ends it after the
    // release. shared: the recondition tool still holds the release as a share.
    container.overrideFactory<ReconditionMainCameraRelease>(
        reconditionMainCameraReleaseProvider, [](ProviderContainer& c) {
            auto release = std::make_shared<ReconditionMainCameraRelease>();
            auto* camera = &c.read(cameraInformationNotifierProvider);
            // Hands the task back instead of dropping it, so the caller can wait for the selection
            // to be cleared before going on.
            release->release = [camera] { return clearMainCamera(camera); };
            return release;
        });
}

}  // namespace zv
