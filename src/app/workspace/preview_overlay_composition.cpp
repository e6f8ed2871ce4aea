#include "app/workspace/preview_overlay_composition.h"

#include <memory>
#include <variant>

#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"

namespace zv {

namespace {

PreviewOverlayStreamStatus previewOverlayStatusOf(const MainPreviewLifecycleState& state) {
    const bool local = state.target && std::holds_alternative<LocalCameraPreviewTarget>(*state.target);
    return {state.isStreaming, local};
}

}  // namespace

void composePreviewOverlays(ProviderContainer& container) {
    container.overrideFactory<PreviewOverlayStreamStatusNotifier>(
        previewOverlayStreamStatusProvider, [](ProviderContainer& c) {
            auto lifecycle = c.readShared(mainPreviewLifecycleProvider);
            auto status = std::make_shared<PreviewOverlayStreamStatusNotifier>(
                previewOverlayStatusOf(lifecycle->state()));
            QObject::connect(lifecycle.get(), &NotifierBase::changed, status.get(),
                             [s = status.get(), l = lifecycle.get()] {
                                 s->setStatus(previewOverlayStatusOf(l->state()));
                             });
            return status;
        });
}

}  // namespace zv
