/*
 * Overrides localCameraDialogTitleBarFactoryProvider with a factory that builds a DialogTitleBar,
 * so whoever reads that provider from this container gets the windowing code's title bar.
 */
#include "app/presentation/local_camera_selection_composition.h"

#include <memory>

#include "app/windowing/presentation/widgets/custom_title_bar.h"
#include "core/di/provider_container.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"

namespace zv {

void composeLocalCameraSelection(ProviderContainer& container) {
    container.overrideFactory<const LocalCameraDialogTitleBarFactory>(
        localCameraDialogTitleBarFactoryProvider, [](ProviderContainer& c) {
            // The inner lambda keeps a reference to the container, so the factory must not be
            // called after the container is gone.
            return std::make_unique<const LocalCameraDialogTitleBarFactory>(
                LocalCameraDialogTitleBarFactory{[&c](bool trailingSpacer, QWidget* parent) -> QWidget* {
                    return new DialogTitleBar(c, trailingSpacer, parent);
                }});
        });
}

}  // namespace zv
