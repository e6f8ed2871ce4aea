#include "app/workspace/main_camera_composition.h"

#include <memory>

#include "core/async/exclusive_run_guard.h"
#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_stream_session_guard_provider.h"
#include "features/camera_preview/presentation/providers/preview_main_camera_selection_handoff.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/di/main_camera_selection_handoff_provider.h"

namespace zv {

void composeMainCamera(ProviderContainer& container) {
    // shared: the main camera's guard under a second name; a Bralix stream session holds it while
    // it runs, which may be past the container.
    container.overrideFactory<ExclusiveRunGuard>(bralixStreamSessionGuardProvider, [](ProviderContainer& c) {
        return std::static_pointer_cast<ExclusiveRunGuard>(c.readShared(mainCameraLifecycleGuardProvider));
    });
    container.overrideFactory<MainCameraSelectionHandoff>(mainCameraSelectionHandoffProvider,
                                                          createMainCameraSelectionHandoff);
}

}  // namespace zv
